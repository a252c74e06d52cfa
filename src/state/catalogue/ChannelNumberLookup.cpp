/*
 * Finds the live channel a typed number means and hands it to QML as role values or as a player
 * request. rebind() watches the whole live list and keeps its current value in m_whole; find() and
 * channelRequest() both go through indexOf(), so the same hidden categories apply to both.
 */
#include "state/catalogue/ChannelNumberLookup.h"

#include "data/models/ChannelNumbers.h"
#include "state/catalogue/CatalogueStates.h"
#include "state/core/RecordRoles.h"
#include "state/core/StateContext.h"
#include "state/player/PlayerLauncher.h"

void ChannelNumberLookup::setHiddenCategoryIds(const QStringList &ids)
{
    if (ids == m_hidden)
        return;
    m_hidden = ids;
    Q_EMIT hiddenCategoryIdsChanged();
}

void ChannelNumberLookup::rebind()
{
    if (!context() || !context()->catalogue)
        return;
    // No category id selects the whole list. Each state change replaces m_whole, which may be
    // null; indexOf() then answers -1 and both lookups come back empty.
    watch(context()->catalogue->liveChannels(std::nullopt),
          [this](const LoadState<std::vector<LiveChannel>> &state) { m_whole = state.valuePtr(); });
}

qsizetype ChannelNumberLookup::indexOf(int number) const
{
    if (!m_whole)
        return -1;
    return ChannelNumbers::indexOf(*m_whole, number,
                                   [this](const QString &categoryId) { return m_hidden.contains(categoryId); });
}

QVariantMap ChannelNumberLookup::find(int number) const
{
    const qsizetype index = indexOf(number);
    if (index < 0)
        return {};
    return toVariantMap((*m_whole)[size_t(index)]);
}

QVariant ChannelNumberLookup::channelRequest(int number) const
{
    const qsizetype index = indexOf(number);
    const ActiveSource *source = StateContext::currentSource();
    if (index < 0 || !source)
        return {};
    const LiveChannel &channel = (*m_whole)[size_t(index)];
    // The stepping list keeps only the found channel's category: with channels 1 and 3 in one
    // category and 2 in another, number 3 yields 1 and 3.
    auto channels = std::make_shared<const std::vector<LiveChannel>>(categoryChannels(*m_whole, channel.categoryId));
    return QVariant::fromValue(liveChannelRequest(*source, channel, std::move(channels)));
}

std::vector<LiveChannel> ChannelNumberLookup::categoryChannels(const std::vector<LiveChannel> &whole,
                                                               const QString &categoryId)
{
    std::vector<LiveChannel> out;
    for (const LiveChannel &c : whole) {
        if (c.categoryId == categoryId)
            out.push_back(c);
    }
    return out;
}
