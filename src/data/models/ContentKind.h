/*
 * Gives each catalogue kind a fixed text name and turns a stored index back into a kind.
 */
#pragma once

#include <QString>

#include <optional>

// The three catalogues, in this order; stored by index.
enum class ContentKind : int { Live = 0, Vod = 1, Series = 2 };

namespace ContentKinds {

inline QString name(ContentKind kind)
{
    switch (kind) {
    case ContentKind::Live:
        return QStringLiteral("live");
    case ContentKind::Vod:
        return QStringLiteral("vod");
    case ContentKind::Series:
        return QStringLiteral("series");
    }
    // Reached only with a value outside the enum, which gives a null string.
    return {};
}

inline std::optional<ContentKind> fromIndex(qint64 index)
{
    // Checked in 64 bits before narrowing to int, so a huge index cannot wrap round to a valid
    // kind. The upper bound must follow the enum.
    if (index < 0 || index > 2)
        return std::nullopt;
    return ContentKind(int(index));
}

} // namespace ContentKinds
