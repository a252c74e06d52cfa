#pragma once

#include "data/models/LiveChannel.h"
#include "data/models/PlayerRequest.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The live channel watched before the current one, for the run (one per QML engine): every
// player session tells it what it tunes to, so the one before survives leaving the player.
class LiveChannelHistory : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    struct Entry {
        QString accountId;
        LiveChannel channel;
        PlayerRequest::Channels channels; // the list it was stepped through
    };

    explicit LiveChannelHistory(QObject *parent = nullptr) : QObject(parent) {}

    // A live channel started playing; the one before becomes the previous channel.
    void watched(const QString &accountId, const LiveChannel &channel, const PlayerRequest::Channels &channels);
    // The channel before the current one, of the same account.
    std::optional<Entry> previous(const QString &accountId) const;
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void changed();

private:
    std::optional<Entry> m_current;
    std::optional<Entry> m_previous;
};
