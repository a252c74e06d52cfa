/*
 * Finds the oldest programme start that the archives of a channel list still cover. It searches
 * again when the guide, the list or the day limit changes, and recompute() signals the value only
 * when it moved.
 */
#include "state/guide/GuideArchiveReach.h"

#include "state/core/RecordRoles.h"

#include <algorithm>
#include <limits>

void GuideArchiveReachElement::setChannels(RecordListModelBase *channels)
{
    if (channels == m_channels)
        return;
    disconnect(m_reset);
    m_channels = channels;
    // A list model is replaced whole, never edited in place.
    if (channels)
        m_reset = connect(channels, &QAbstractItemModel::modelReset, this, &GuideArchiveReachElement::recompute);
    Q_EMIT argumentsChanged();
    recompute();
    // The list decides whether the guide is watched at all, so a new one must also rebind.
    argumentChanged();
}

void GuideArchiveReachElement::setMaxDays(int days)
{
    if (days == m_maxDays)
        return;
    m_maxDays = days;
    Q_EMIT argumentsChanged();
    recompute();
}

void GuideArchiveReachElement::recompute()
{
    const qint64 before = m_from;
    update();
    if (m_from != before)
        Q_EMIT valueChanged();
}

void GuideArchiveReachElement::update()
{
    m_from = 0;
    const ProgrammeGuide *g = guide();
    const auto *list = dynamic_cast<const LiveChannelListModel *>(m_channels.data());
    if (!g || !list || !list->items() || m_maxDays <= 0)
        return;
    const qint64 at = now();
    // The maximum means nothing found yet; m_from then stays 0.
    qint64 earliest = std::numeric_limits<qint64>::max();
    for (const LiveChannel &channel : *list->items()) {
        if (!channel.archive.exists())
            continue;
        // An archive of 3 days under a limit of 7 reaches back 3 * 86400 = 259200 seconds.
        const qint64 reach = at - qint64(std::min(channel.archive.days, m_maxDays)) * 86400;
        // A programme found below starts at `reach` or later, so it could not beat an earlier or
        // equal start already found.
        if (reach >= earliest)
            continue;
        const auto &programmes = g->programmesOf(channel.streamId);
        // Sorted by start: the first that starts within the archive's reach.
        auto it = std::lower_bound(programmes.begin(), programmes.end(), reach,
                                   [](const GuideProgramme &p, qint64 utc) { return p.startUtc < utc; });
        // Upcoming programmes do not count: a channel with nothing else within reach adds nothing.
        if (it != programmes.end() && it->startUtc < at)
            earliest = std::min(earliest, it->startUtc);
    }
    if (earliest != std::numeric_limits<qint64>::max())
        m_from = earliest;
}
