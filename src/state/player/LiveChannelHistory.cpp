/*
 * Remembers two live channels: watched() shifts the current entry into the previous one,
 * previous() hands that one out only to the account it belongs to, and clear() empties both.
 */
#include "state/player/LiveChannelHistory.h"

void LiveChannelHistory::watched(const QString &accountId, const LiveChannel &channel,
                                 const PlayerRequest::Channels &channels)
{
    if (m_current && m_current->accountId == accountId && m_current->channel.streamId == channel.streamId) {
        m_current->channels = channels; // the same channel, reached through another list
        return;
    }
    // Another account's channel is no "before" of this one.
    if (m_current && m_current->accountId == accountId)
        m_previous = std::move(m_current);
    else
        m_previous.reset();
    // Moving from the optional above leaves it engaged with moved-from fields, so this assignment
    // has to follow.
    m_current = Entry{accountId, channel, channels};
    Q_EMIT changed();
}

std::optional<LiveChannelHistory::Entry> LiveChannelHistory::previous(const QString &accountId) const
{
    if (!m_previous || m_previous->accountId != accountId)
        return std::nullopt;
    return m_previous;
}

void LiveChannelHistory::clear()
{
    m_current.reset();
    m_previous.reset();
    Q_EMIT changed();
}
