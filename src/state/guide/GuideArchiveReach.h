#pragma once

#include "state/core/RecordListModel.h"
#include "state/guide/GuideElements.h"

#include <QPointer>

// How far back the guide grid of a channel list can usefully reach: the start of the earliest
// programme that the archive of one of its channels still holds, at most `maxDays` back, or 0
// when none has such a programme. `GuideArchiveReachState { channels: list.model }`.
class GuideArchiveReachElement : public GuideWatchElement {
    Q_OBJECT
    Q_PROPERTY(RecordListModelBase *channels READ channels WRITE setChannels NOTIFY argumentsChanged)
    Q_PROPERTY(int maxDays READ maxDays WRITE setMaxDays NOTIFY argumentsChanged)
    Q_PROPERTY(qint64 fromUtc READ fromUtc NOTIFY valueChanged)
    QML_NAMED_ELEMENT(GuideArchiveReachState)

public:
    explicit GuideArchiveReachElement(QObject *parent = nullptr) : GuideWatchElement(parent) {}

    RecordListModelBase *channels() const { return m_channels; }
    void setChannels(RecordListModelBase *channels);
    int maxDays() const { return m_maxDays; }
    void setMaxDays(int days);
    qint64 fromUtc() const { return m_from; }

Q_SIGNALS:
    void argumentsChanged();

protected:
    void update() override;
    bool hasChannel() const override { return m_channels != nullptr; }

private:
    void recompute();

    QPointer<RecordListModelBase> m_channels;
    QMetaObject::Connection m_reset;
    int m_maxDays = 7;
    qint64 m_from = 0;
};
