#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

// What a query needs to know about the names of one list beyond the names themselves: how each
// name lower-cases. Nearly every name lower-cases one UTF-16 unit at a time, so it is matched in
// place, without a lower-cased copy; only the few that do not (a unit that becomes two, a
// surrogate pair) keep a lower-cased copy here. Built once per list, on a worker; it serves the
// list it was built from only.
class SearchIndex {
public:
    template <typename Records, typename NameOf>
    static SearchIndex build(const Records &records, NameOf nameOf)
    {
        SearchIndex index;
        index.m_kinds.reserve(records.size());
        for (const auto &record : records) {
            const QString &name = nameOf(record);
            const Kind kind = kindOf(name);
            if (kind == Kind::Folded)
                index.m_folded.emplace_back(uint32_t(index.m_kinds.size()), name.toLower());
            index.m_kinds.push_back(kind);
        }
        index.m_folded.shrink_to_fit();
        return index;
    }

    size_t size() const { return m_kinds.size(); }
    qint64 memoryBytes() const;

    // Appends to `out` the positions of the items whose lower-cased name contains `loweredQuery`,
    // in list order, until `out` holds `limit` entries. `records` and `nameOf` are those the
    // index was built from.
    template <typename Records, typename NameOf>
    void match(const Records &records, NameOf nameOf, QStringView loweredQuery, size_t limit,
               std::vector<uint32_t> &out) const
    {
        matchIf(records, nameOf, loweredQuery, limit, out, [](uint32_t) { return true; });
    }

    // The same, leaving out the items `keep` refuses; they do not count towards `limit`.
    template <typename Records, typename NameOf, typename Keep>
    void matchIf(const Records &records, NameOf nameOf, QStringView loweredQuery, size_t limit,
                 std::vector<uint32_t> &out, Keep keep) const
    {
        if (loweredQuery.isEmpty() || out.size() >= limit || records.size() != m_kinds.size())
            return;
        const Query query(loweredQuery);
        auto folded = m_folded.begin();
        for (size_t i = 0; i < m_kinds.size() && out.size() < limit; ++i) {
            bool hit = false;
            switch (m_kinds[i]) {
            case Kind::Ascii:
                hit = query.ascii && query.in(nameOf(records[i]));
                break;
            case Kind::Units:
                hit = query.in(nameOf(records[i]));
                break;
            case Kind::Folded:
                while (folded->first < i)
                    ++folded;
                hit = QStringView(folded->second).contains(loweredQuery);
                break;
            }
            if (hit && keep(uint32_t(i)))
                out.push_back(uint32_t(i));
        }
    }

private:
    enum class Kind : uint8_t {
        Ascii,  // ASCII only: lower-cased by A-Z alone
        Units,  // lower-cased unit by unit, and no unit outside ASCII lower-cases into it
        Folded, // lower-cased as a whole: the copy is in m_folded
    };

    // A lower-cased query, ready to be looked for in names lower-cased unit by unit.
    struct Query {
        explicit Query(QStringView lowered);
        bool in(const QString &name) const;

        QStringView text;
        bool ascii = true;              // a query with other units cannot be in an ASCII name
        std::vector<char16_t> caseBits; // 0x20 where the query holds a-z: A-Z match there too
        std::vector<char16_t> firsts;   // the units that lower-case into the query's first one
    };

    static Kind kindOf(const QString &name);

    std::vector<Kind> m_kinds;
    std::vector<std::pair<uint32_t, QString>> m_folded; // by position
};
