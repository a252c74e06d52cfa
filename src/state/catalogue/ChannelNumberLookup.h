#pragma once

#include "data/models/LiveChannel.h"
#include "state/core/WatchElement.h"

#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <vector>

// The channel a typed number means, within the active account's whole live list: the first in
// list order with that number whose category parental control leaves. Watches the whole list.
//
//   ChannelNumberLookup { id: numbers; hiddenCategoryIds: ParentalControlState.enabled ? ParentalControlState.lockedCategoryIds : [] }
//   const request = numbers.channelRequest(123)   // undefined: "No channel 123"
class ChannelNumberLookup : public WatchElement {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList hiddenCategoryIds READ hiddenCategoryIds WRITE setHiddenCategoryIds NOTIFY hiddenCategoryIdsChanged)

public:
    explicit ChannelNumberLookup(QObject *parent = nullptr) : WatchElement(parent) {}

    QStringList hiddenCategoryIds() const { return m_hidden; }
    void setHiddenCategoryIds(const QStringList &ids);

    // The channel with the model's roles; empty when no reachable channel has the number.
    Q_INVOKABLE QVariantMap find(int number) const;
    // A player request for it, with its category's channels (in the whole list's order) as the
    // list to step through; undefined when there is none.
    Q_INVOKABLE QVariant channelRequest(int number) const;

    // The whole list's channels of one category, in its order.
    static std::vector<LiveChannel> categoryChannels(const std::vector<LiveChannel> &whole, const QString &categoryId);

Q_SIGNALS:
    void hiddenCategoryIdsChanged();

protected:
    void rebind() override;

private:
    qsizetype indexOf(int number) const;

    std::shared_ptr<const std::vector<LiveChannel>> m_whole;
    QStringList m_hidden;
};
