#pragma once

#include "core/network/StreamHeaders.h"
#include "data/models/ContentKind.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// A self-contained reference to a channel, movie or series: enough to list it and open it
// again without the catalogue. Favorites and search results use it.
struct MediaRef {
    QString id;
    ContentKind kind = ContentKind::Live;
    QString name;
    std::optional<QString> imageUrl;
    QString categoryId;
    double rating = 0;
    std::optional<QString> directUrl;
    std::optional<QString> containerExtension;
    StreamHeaders headers; // a playlist's headers for the stream; stored only when there are any

    // "live:42", "vod:42", "series:42"
    QString favoriteKey() const { return favoriteKeyFor(kind, id); }
    static QString favoriteKeyFor(ContentKind kind, const QString &id)
    {
        return ContentKinds::name(kind) + QLatin1Char(':') + id;
    }

    static const QStringList &jsonKeys();
    QVariantMap toJson() const;
    // Throws RecordFormatException when "id", "kind" or "name" is missing or of the wrong type.
    // A record without "headers" (every one stored before they were kept) has none.
    static MediaRef fromJson(const QVariantMap &map);

    bool operator==(const MediaRef &) const = default;
};
