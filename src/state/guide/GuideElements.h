#pragma once

#include "state/guide/GuideStates.h"
#include "state/core/WatchElement.h"

#include <QTimer>
#include <QVariantList>

#include <optional>

// Base of the elements that read the account's full guide; they all share its one state.
class GuideWatchElement : public WatchElement {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit GuideWatchElement(QObject *parent = nullptr) : WatchElement(parent) {}

protected:
    void rebind() override;
    // Called whenever the guide or an argument changes; `guide()` may be null.
    virtual void update() = 0;
    // Without a channel nothing is watched, so an idle element never loads the guide.
    virtual bool hasChannel() const = 0;
    const ProgrammeGuide *guide() const { return m_guide.get(); }
    qint64 now() const;

private:
    GuideRepository::Guide m_guide;
};

// What is on now and next on one channel, kept current as programmes end:
// `GuideNowNextState { streamId: channel.streamId }`. Times are UTC seconds.
class GuideNowNextStateElement : public GuideWatchElement {
    Q_OBJECT
    Q_PROPERTY(QString streamId READ streamId WRITE setStreamId NOTIFY streamIdChanged)
    Q_PROPERTY(bool hasNow READ hasNow NOTIFY valueChanged)
    Q_PROPERTY(QString nowTitle READ nowTitle NOTIFY valueChanged)
    Q_PROPERTY(qint64 nowStart READ nowStart NOTIFY valueChanged)
    Q_PROPERTY(qint64 nowStop READ nowStop NOTIFY valueChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY valueChanged)
    Q_PROPERTY(QString nextTitle READ nextTitle NOTIFY valueChanged)
    Q_PROPERTY(qint64 nextStart READ nextStart NOTIFY valueChanged)
    Q_PROPERTY(qint64 nextStop READ nextStop NOTIFY valueChanged)
    QML_NAMED_ELEMENT(GuideNowNextState)

public:
    explicit GuideNowNextStateElement(QObject *parent = nullptr);

    QString streamId() const { return m_streamId; }
    void setStreamId(const QString &id);
    bool hasNow() const { return m_now.has_value(); }
    QString nowTitle() const { return m_now ? m_now->title : QString(); }
    qint64 nowStart() const { return m_now ? m_now->startUtc : 0; }
    qint64 nowStop() const { return m_now ? m_now->stopUtc : 0; }
    bool hasNext() const { return m_next.has_value(); }
    QString nextTitle() const { return m_next ? m_next->title : QString(); }
    qint64 nextStart() const { return m_next ? m_next->startUtc : 0; }
    qint64 nextStop() const { return m_next ? m_next->stopUtc : 0; }

Q_SIGNALS:
    void streamIdChanged();

protected:
    void update() override;
    bool hasChannel() const override { return !m_streamId.isEmpty(); }

private:
    QString m_streamId;
    std::optional<GuideProgramme> m_now;
    std::optional<GuideProgramme> m_next;
    // Wakes at the next programme boundary (at most a few minutes away, so that a clock change
    // or a sleeping machine is caught up with soon).
    QTimer m_boundary;
};

// The programmes of one channel that overlap [fromUtc, toUtc), for one row of the guide grid:
// `GuideRowState { streamId: channel.streamId; fromUtc: grid.startUtc; toUtc: grid.endUtc }`.
// Each programme is a map of title, description, start and stop (UTC seconds).
class GuideRowStateElement : public GuideWatchElement {
    Q_OBJECT
    Q_PROPERTY(QString streamId READ streamId WRITE setStreamId NOTIFY argumentsChanged)
    Q_PROPERTY(qint64 fromUtc READ fromUtc WRITE setFromUtc NOTIFY argumentsChanged)
    Q_PROPERTY(qint64 toUtc READ toUtc WRITE setToUtc NOTIFY argumentsChanged)
    Q_PROPERTY(QVariantList programmes READ programmes NOTIFY valueChanged)
    QML_NAMED_ELEMENT(GuideRowState)

public:
    explicit GuideRowStateElement(QObject *parent = nullptr) : GuideWatchElement(parent) {}

    QString streamId() const { return m_streamId; }
    void setStreamId(const QString &id);
    qint64 fromUtc() const { return m_from; }
    void setFromUtc(qint64 utc);
    qint64 toUtc() const { return m_to; }
    void setToUtc(qint64 utc);
    QVariantList programmes() const { return m_programmes; }

Q_SIGNALS:
    void argumentsChanged();

protected:
    void update() override;
    bool hasChannel() const override { return !m_streamId.isEmpty(); }

private:
    void changeArgument();

    QString m_streamId;
    qint64 m_from = 0;
    qint64 m_to = 0;
    QVariantList m_programmes;
};

// The guide's clock and actions: `GuideActions.nowUtc()`, `GuideActions.refresh()`.
class GuideActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit GuideActions(QObject *parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE qint64 nowUtc() const;
    Q_INVOKABLE void refresh() const;
};
