#include "state/search/SearchIndex.h"

#include <algorithm>

void SearchIndex::match(QStringView loweredQuery, size_t limit, std::vector<uint32_t> &out) const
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
        const size_t item = size_t(next - m_starts.begin()) - 1;
        // Names are separated by a NUL, which a typed query cannot hold, so a hit never spans two.
        if (hit + loweredQuery.size() < *next)
            out.push_back(uint32_t(item));
        from = *next;
    }
}
