/*
 * Reads XMLTV guides through scanXmltv(), either into a guide for chosen catalogue channels and a
 * time window or as a plain run of programmes passed to a callback. For the guide, GuideCollector
 * first files the catalogue channels by guide id or by name key, then answers the scanner's
 * question about each programme before its texts are read. Accepted programmes gather in one pile
 * per guide channel. Only takeGuide(), after the scan, can sort them, fill in missing stops and
 * apply the final window test.
 */
#include "data/services/xmltv/XmltvGuideReader.h"

#include "data/services/xmltv/GuideNameKey.h"
#include "data/services/xmltv/XmltvScanner.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

struct PendingProgramme {
    GuideProgramme programme;
    // While this is false, stopUtc merely repeats the start, until keptProgrammes() finds a better
    // end.
    bool stopKnown = false;
};

// Everything kept for one channel of the guide until the document has been read.
struct GuideChannelPile {
    QStringList streamIds; // the catalogue channels it feeds
    std::vector<PendingProgramme> programmes;
    // Programmes outside the window are not kept, but a programme without a stop ends where the
    // next one starts, wherever that is.
    qint64 earliestStartFromWindowEnd = std::numeric_limits<qint64>::max();
    qint64 latestStartEndedBeforeWindow = std::numeric_limits<qint64>::min();
};

class GuideCollector final : public XmltvScanSink {
public:
    // A channel with a guide id is matched by that id alone, with no fallback to its name when the
    // guide lacks the id. Several catalogue channels may share an id or a name key; they then
    // share one pile.
    GuideCollector(const std::vector<GuideChannel> &channels, GuideMatching matching, qint64 windowStart,
                   qint64 windowEnd)
        : m_windowStart(windowStart), m_windowEnd(windowEnd)
    {
        for (const GuideChannel &channel : channels) {
            if (channel.shiftSeconds != 0)
                m_shifts.insert(channel.streamId, channel.shiftSeconds);
            if (channel.epgChannelId && !channel.epgChannelId->isEmpty()) {
                m_piles[*channel.epgChannelId].streamIds.append(channel.streamId);
            } else if (matching == GuideMatching::IdThenName) {
                const QString key = guideNameKey(channel.name);
                if (!key.isEmpty())
                    m_unmatchedByName[key].append(channel.streamId);
            }
        }
    }

    // The scanner asks this once, when it is constructed, so the name table has to be complete
    // before the scan starts.
    bool wantsChannels() const override { return !m_unmatchedByName.isEmpty(); }

    // A name match creates the pile that wantsProgramme() looks for, so it only helps programmes
    // that come after their channel element in the document. One guide channel can take several
    // catalogue names through its different display names.
    void channel(const QString &id, const QStringList &displayNames) override
    {
        for (const QString &name : displayNames) {
            const auto found = m_unmatchedByName.find(guideNameKey(name));
            if (found == m_unmatchedByName.end())
                continue;
            // The first guide channel that carries the name wins; the name is taken from then on.
            m_piles[id].streamIds.append(*found);
            m_unmatchedByName.erase(found);
            m_lastLookupValid = false; // the table changed: no pile pointer survives that
            m_lastPile = nullptr;
        }
    }

    bool wantsProgramme(const QString &channelId, qint64 start, std::optional<qint64> stop) override
    {
        // The scanner hands out one shared id string per run of programmes: most calls end at the
        // pointer comparison.
        const bool sameChannel =
            channelId.constData() == m_lastChannelId.constData() || channelId == m_lastChannelId;
        // The validity flag covers the very first call, when the remembered id is still empty and
        // could equal the one passed in. A miss is remembered too, as a null pile.
        if (!m_lastLookupValid || !sameChannel) {
            const auto found = m_piles.find(channelId);
            m_lastPile = found == m_piles.end() ? nullptr : &*found;
            // This copy shares the string's data and keeps it alive, so an equal pointer in a
            // later call really means the same text.
            m_lastChannelId = channelId;
            m_lastLookupValid = true;
        }
        if (!m_lastPile)
            return false;
        if (stop && *stop < start)
            stop.reset(); // an end before the start says nothing
        // The window is half open: a start equal to its end is outside. The start is still noted,
        // because it may be the missing stop of the last programme inside.
        if (start >= m_windowEnd) {
            m_lastPile->earliestStartFromWindowEnd = std::min(m_lastPile->earliestStartFromWindowEnd, start);
            return false;
        }
        if (stop && *stop <= m_windowStart) {
            m_lastPile->latestStartEndedBeforeWindow = std::max(m_lastPile->latestStartEndedBeforeWindow, start);
            return false;
        }
        // Kept for programme(), which the scanner calls for this same element before it asks about
        // another. A programme without a stop gets here even if it starts long before the window,
        // as its end is not known yet.
        m_pendingStop = stop;
        return true;
    }

    void programme(XmltvProgramme &&programme, QString &&description) override
    {
        PendingProgramme pending;
        pending.programme.startUtc = programme.startUtc;
        // The stop comes from m_pendingStop rather than from the programme passed in, since a stop
        // before the start has been discarded there.
        pending.programme.stopUtc = m_pendingStop.value_or(programme.startUtc);
        // The same titles come back all week on every channel ("News", a series): one copy each.
        const auto known = m_titles.constFind(programme.title);
        if (known != m_titles.constEnd())
            pending.programme.title = *known;
        else
            pending.programme.title = *m_titles.insert(std::move(programme.title));
        pending.programme.description = std::move(description);
        pending.stopKnown = m_pendingStop.has_value();
        m_lastPile->programmes.push_back(std::move(pending));
    }

    // To be called once, after the scan: it empties the piles, and m_lastPile is not reset, so no
    // further scanner calls may follow.
    ProgrammeGuide takeGuide()
    {
        ProgrammeGuide guide;
        for (GuideChannelPile &pile : m_piles) {
            if (pile.streamIds.isEmpty() || pile.programmes.empty())
                continue;
            std::vector<GuideProgramme> kept = keptProgrammes(pile);
            for (qsizetype i = 0; i < pile.streamIds.size(); ++i) {
                // Each stream needs its own list because its shift may differ. The last one takes
                // the original by move, so a pile with a single stream is not copied.
                std::vector<GuideProgramme> programmes = i + 1 == pile.streamIds.size() ? std::move(kept) : kept;
                // A channel whose playlist says its guide runs off by some hours.
                if (const qint32 shift = m_shifts.value(pile.streamIds[i]); shift != 0) {
                    for (GuideProgramme &p : programmes) {
                        p.startUtc += shift;
                        p.stopUtc += shift;
                    }
                }
                guide.setProgrammes(pile.streamIds[i], std::move(programmes));
            }
        }
        m_piles.clear();
        return guide;
    }

private:
    QHash<QString, qint32> m_shifts; // by stream id, only the channels moved
    std::vector<GuideProgramme> keptProgrammes(GuideChannelPile &pile) const
    {
        auto &list = pile.programmes;
        // A stable sort keeps programmes with the same start in document order.
        std::stable_sort(list.begin(), list.end(), [](const PendingProgramme &a, const PendingProgramme &b) {
            return a.programme.startUtc < b.programme.startUtc;
        });
        std::vector<GuideProgramme> kept;
        kept.reserve(list.size());
        size_t later = 0; // the first programme that starts after the current one
        for (size_t i = 0; i < list.size(); ++i) {
            GuideProgramme &p = list[i].programme;
            if (!list[i].stopKnown) {
                // Example with a window from 1000: a programme at 800 has no stop, and one from
                // 900 to 950 was turned away. The first must have ended by 900, so it is dropped.
                // Without this test it would be stretched to the next kept start, say 1100, and
                // seem to reach into the window.
                if (p.startUtc < pile.latestStartEndedBeforeWindow)
                    continue; // a later programme already ended before the window
                // Programmes with equal starts all end at the next different start: for 100, 100
                // and 200, both of the first two end at 200. The index only moves forward, so the
                // whole list is walked once. With no later start known at all, the stop stays
                // equal to the start.
                later = std::max(later, i + 1);
                while (later < list.size() && list[later].programme.startUtc <= p.startUtc)
                    ++later;
                if (later < list.size())
                    p.stopUtc = list[later].programme.startUtc;
                else if (pile.earliestStartFromWindowEnd != std::numeric_limits<qint64>::max())
                    p.stopUtc = pile.earliestStartFromWindowEnd;
            }
            // For a window from 1000 to 2000, a programme from 900 to 1000 is out and one from 900
            // to 1001 is in. The second half of the test keeps a programme of no length, such as
            // one at 1500 whose end could not be found.
            const bool overlaps = p.startUtc < m_windowEnd &&
                                  (p.stopUtc > m_windowStart || (p.stopUtc == p.startUtc && p.startUtc >= m_windowStart));
            if (overlaps)
                kept.push_back(std::move(p));
        }
        list.clear();
        list.shrink_to_fit();
        return kept;
    }

    const qint64 m_windowStart;
    const qint64 m_windowEnd;
    QHash<QString, GuideChannelPile> m_piles;
    QHash<QString, QStringList> m_unmatchedByName;
    QSet<QString> m_titles;
    GuideChannelPile *m_lastPile = nullptr;
    bool m_lastLookupValid = false;
    QString m_lastChannelId;
    std::optional<qint64> m_pendingStop;
};

// Accepts every programme and passes it on unchanged, dropping the description. It holds only a
// reference to the callback, which must outlive the scan.
class ProgrammeForwarder final : public XmltvScanSink {
public:
    explicit ProgrammeForwarder(const std::function<void(const XmltvProgramme &)> &each) : m_each(each) {}
    bool wantsChannels() const override { return false; }
    void channel(const QString &, const QStringList &) override {}
    bool wantsProgramme(const QString &, qint64, std::optional<qint64>) override { return true; }
    void programme(XmltvProgramme &&programme, QString &&) override { m_each(programme); }

private:
    const std::function<void(const XmltvProgramme &)> &m_each;
};

} // namespace

XmltvReadResult readXmltvGuide(QIODevice &source, const std::vector<GuideChannel> &channels,
                               GuideMatching matching, qint64 windowStartUtc, qint64 windowEndUtc)
{
    GuideCollector collector(channels, matching, windowStartUtc, windowEndUtc);
    const XmltvScanOutcome outcome = scanXmltv(source, collector);
    XmltvReadResult result;
    // The guide is taken even if the scan failed, so a document that breaks off still yields the
    // programmes read up to that point.
    result.guide = collector.takeGuide();
    result.bytesRead = outcome.bytesRead;
    result.complete = outcome.complete;
    result.problem = outcome.problem;
    return result;
}

// The callback runs during the scan, so it may already have received programmes when the result is
// false. A given problem string is overwritten on success as well.
bool readXmltvProgrammes(QIODevice &source, const std::function<void(const XmltvProgramme &)> &each,
                         QString *problem)
{
    ProgrammeForwarder forwarder(each);
    const XmltvScanOutcome outcome = scanXmltv(source, forwarder);
    if (problem)
        *problem = outcome.problem;
    return outcome.complete;
}
