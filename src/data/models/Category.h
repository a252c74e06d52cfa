#pragma once

#include "data/models/ContentKind.h"

#include <QHashFunctions>
#include <QString>

namespace SafeParse {
class Value;
}

// One category of one catalogue. Equal by identity: the same id under the same kind, whatever
// the name.
struct Category {
    QString id;   // the source's category id; for playlists the group title
    QString name;
    ContentKind kind = ContentKind::Live;

    // From one element of a "get_*_categories" reply; `kind` is the kind of the list requested.
    static Category fromXtream(const SafeParse::Value &json, ContentKind kind);

    friend bool operator==(const Category &a, const Category &b) { return a.kind == b.kind && a.id == b.id; }
};

inline size_t qHash(const Category &category, size_t seed = 0) noexcept
{
    return qHashMulti(seed, category.id, int(category.kind));
}
