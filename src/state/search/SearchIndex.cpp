#include "state/search/SearchIndex.h"

#include <QChar>

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

inline char16_t lowerUnit(char16_t unit)
{
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? char16_t(unit | 0x20) : unit;
    return QChar::toLower(unit);
}

} // namespace

qint64 SearchIndex::memoryBytes() const
{
    qint64 bytes = qint64(m_kinds.capacity() * sizeof(Kind) + m_folded.capacity() * sizeof(m_folded[0]));
    for (const auto &entry : m_folded)
        bytes += qint64(entry.second.capacity()) * 2;
    return bytes;
}

SearchIndex::Kind SearchIndex::kindOf(const QString &name)
{
    bool ascii = true;
    for (const QChar c : name) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return Kind::Ascii;
    // The whole-text mapping is the rule; unit by unit serves only where it gives the same text.
    const QString lowered = name.toLower();
    if (lowered.size() != name.size())
        return Kind::Folded;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        const char16_t lower = lowerUnit(unit);
        if (QChar::isSurrogate(unit) || lower != lowered[i].unicode() || (unit >= 0x80 && lower < 0x80))
            return Kind::Folded;
    }
    return Kind::Units;
}

SearchIndex::Query::Query(QStringView lowered) : text(lowered)
{
    caseBits.reserve(size_t(lowered.size()));
    for (const QChar c : lowered) {
        const char16_t unit = c.unicode();
        ascii = ascii && unit < 0x80;
        caseBits.push_back(unit >= u'a' && unit <= u'z' ? 0x20 : 0);
    }
    const char16_t first = lowered.front().unicode();
    if (first < 0x80) {
        firsts.push_back(first);
        if (caseBits[0])
            firsts.push_back(char16_t(first - 0x20));
    } else {
        // Units outside ASCII lower-case only into units outside ASCII in the names matched here.
        for (char32_t unit = 0x80; unit <= 0xFFFF; ++unit) {
            if (!QChar::isSurrogate(unit) && QChar::toLower(unit) == first)
                firsts.push_back(char16_t(unit));
        }
    }
}

namespace {

// The first position in [from, to] whose unit is one of `units` (at least one), or null.
const char16_t *findAny(const char16_t *from, const char16_t *to, const char16_t *end, const std::vector<char16_t> &units)
{
#ifdef __SSE2__
    if (units.size() <= 4) {
        __m128i wanted[4];
        for (size_t u = 0; u < 4; ++u)
            wanted[u] = _mm_set1_epi16(short(units[std::min(u, units.size() - 1)]));
        // Whole blocks of 8 units inside the name only: never a read past its end.
        for (; from <= to && end - from >= 8; from += 8) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
            const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(block, wanted[0]), _mm_cmpeq_epi16(block, wanted[1])),
                                              _mm_or_si128(_mm_cmpeq_epi16(block, wanted[2]), _mm_cmpeq_epi16(block, wanted[3])));
            if (const int mask = _mm_movemask_epi8(hits)) {
                const char16_t *hit = from + __builtin_ctz(unsigned(mask)) / 2;
                return hit <= to ? hit : nullptr;
            }
        }
    }
#endif
    for (; from <= to; ++from) {
        if (std::find(units.begin(), units.end(), *from) != units.end())
            return from;
    }
    return nullptr;
}

} // namespace

bool SearchIndex::Query::in(const QString &name) const
{
    const qsizetype m = text.size();
    const qsizetype n = name.size();
    // No first unit: the query starts with a surrogate, which only names kept folded hold.
    if (m > n || firsts.empty())
        return false;
    const char16_t *s = reinterpret_cast<const char16_t *>(name.constData());
    const char16_t *q = reinterpret_cast<const char16_t *>(text.data());
    const char16_t *bits = caseBits.data();
    // An ASCII query unit: with the 0x20 bit set, a name unit is that lower-case letter exactly
    // where the query holds one, and equal to it elsewhere; a unit outside ASCII never is (no
    // name lower-cased unit by unit has one that lower-cases into ASCII). Any other query unit
    // is compared with the name unit lower-cased.
    const auto same = [&](char16_t unit, qsizetype k) {
        return q[k] < 0x80 ? char16_t(unit | bits[k]) == q[k] : unit >= 0x80 && lowerUnit(unit) == q[k];
    };
    const char16_t *const last = s + (n - m);
    for (const char16_t *p = s; (p = findAny(p, last, s + n, firsts)); ++p) {
        qsizetype k = 1;
        while (k < m && same(p[k], k))
            ++k;
        if (k == m)
            return true;
    }
    return false;
}
