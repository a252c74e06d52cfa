#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <vector>

// The lower-cased names of one list laid end to end, so that a query is one substring scan over
// a single buffer instead of lower-casing every name on every keystroke. Built once per list.
class SearchIndex {
public:
    template <typename Records, typename NameOf>
    static SearchIndex build(const Records &records, NameOf nameOf)
    {
        SearchIndex index;
        index.m_starts.reserve(records.size() + 1);
        qsizetype total = 0;
        for (const auto &record : records)
            total += nameOf(record).size() + 1;
        index.m_text.reserve(total);
        for (const auto &record : records) {
            index.m_starts.push_back(index.m_text.size());
            // Lower-cased on its own: the case mapping of a name never depends on its neighbours.
            index.m_text.append(nameOf(record).toLower());
            index.m_text.append(QChar(0));
        }
        index.m_starts.push_back(index.m_text.size());
        return index;
    }

    size_t size() const { return m_starts.empty() ? 0 : m_starts.size() - 1; }
    qint64 memoryBytes() const { return qint64(m_text.capacity()) * 2 + qint64(m_starts.capacity() * sizeof(qsizetype)); }

    // Appends to `out` the positions of the items whose lower-cased name contains `loweredQuery`,
    // in list order, until `out` holds `limit` entries.
    void match(QStringView loweredQuery, size_t limit, std::vector<uint32_t> &out) const;

    // The same, leaving out the items `keep` refuses; they do not count towards `limit`.
    template <typename Keep>
    void matchIf(QStringView loweredQuery, size_t limit, std::vector<uint32_t> &out, Keep keep) const
    {
        if (loweredQuery.isEmpty() || out.size() >= limit || size() == 0)
            return;
        const QStringView text(m_text);
        qsizetype from = 0;
        while (out.size() < limit) {
            const qsizetype hit = text.indexOf(loweredQuery, from);
            if (hit < 0)
                return;
            // The item whose name holds the hit: the last start at or before it.
            const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), hit);
            const auto item = uint32_t(next - m_starts.begin() - 1);
            // Names are separated by a NUL, which a typed query cannot hold, so a hit never spans two.
            if (hit + loweredQuery.size() < *next && keep(item))
                out.push_back(item);
            from = *next;
        }
    }

private:
    QString m_text;
    std::vector<qsizetype> m_starts;
};
