/*
 * Keeps each channel's programmes in a list ordered by start time and answers time queries on it
 * by binary search. The queries do no sorting or checking of their own: they rely on the order and
 * the trimmed ends that setProgrammes establishes.
 */
#include "data/models/ProgrammeGuide.h"

#include <algorithm>

void ProgrammeGuide::setProgrammes(const QString &streamId, std::vector<GuideProgramme> programmes)
{
    std::stable_sort(programmes.begin(), programmes.end(),
                     [](const GuideProgramme &a, const GuideProgramme &b) { return a.startUtc < b.startUtc; });
    // unique compares neighbours only, so it has to run after the sort.
    programmes.erase(std::unique(programmes.begin(), programmes.end()), programmes.end());
    for (size_t i = 0; i + 1 < programmes.size(); ++i) {
        GuideProgramme &current = programmes[i];
        const qint64 nextStart = programmes[i + 1].startUtc;
        // A programme from 100 to 250 followed by one starting at 200 now ends at 200. The max
        // keeps a stop that lies before its own start from surviving: start 100, stop 50 becomes
        // 100 to 100.
        current.stopUtc = std::max(current.startUtc, std::min(current.stopUtc, nextStart));
    }
    if (programmes.empty())
        m_byStream.remove(streamId);
    else
        m_byStream.insert(streamId, std::move(programmes));
}

const std::vector<GuideProgramme> &ProgrammeGuide::programmesOf(const QString &streamId) const
{
    // A static list, because the result is returned by reference and must outlive the call.
    static const std::vector<GuideProgramme> none;
    const auto found = m_byStream.constFind(streamId);
    return found == m_byStream.constEnd() ? none : *found;
}

// Finds the first programme starting after utc and steps back one. With starts 100 and 200, utc
// 200 picks the second; utc 99 has nothing to step back to. In a gap the candidate has already
// stopped, so the result is nullptr.
const GuideProgramme *ProgrammeGuide::onAirAt(const QString &streamId, qint64 utc) const
{
    const auto &list = programmesOf(streamId);
    auto after = std::upper_bound(list.begin(), list.end(), utc,
                                  [](qint64 t, const GuideProgramme &p) { return t < p.startUtc; });
    if (after == list.begin())
        return nullptr;
    const GuideProgramme &candidate = *std::prev(after);
    return utc < candidate.stopUtc ? &candidate : nullptr;
}

const GuideProgramme *ProgrammeGuide::nextAfter(const QString &streamId, qint64 utc) const
{
    const auto &list = programmesOf(streamId);
    auto after = std::upper_bound(list.begin(), list.end(), utc,
                                  [](qint64 t, const GuideProgramme &p) { return t < p.startUtc; });
    return after == list.end() ? nullptr : &*after;
}

qsizetype ProgrammeGuide::programmeCount() const
{
    qsizetype count = 0;
    for (const auto &list : m_byStream)
        count += qsizetype(list.size());
    return count;
}
