#include "state/search/SearchIndex.h"

void SearchIndex::match(QStringView loweredQuery, size_t limit, std::vector<uint32_t> &out) const
{
    matchIf(loweredQuery, limit, out, [](uint32_t) { return true; });
}
