#pragma once

#include "core/network/StreamHeaders.h"
#include "data/models/ContentKind.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// How far the user got in one movie or episode.
struct ContinueWatchingItem {
    QString key; // "vod:<movie id>" or "series:<series id>:<episode id>"
    ContentKind kind = ContentKind::Vod;
    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> imageUrl;
    QString playbackId;
    QString containerExtension = QStringLiteral("mp4");
    QString directUrl;
    StreamHeaders headers; // a playlist's headers for the stream; stored only when there are any
    qint64 positionSeconds = 0;
    qint64 durationSeconds = 0;
    QDateTime updatedAt;
    std::optional<QString> seriesId;
    std::optional<qint64> season;
    std::optional<qint64> episodeNum;

    static constexpr double kNearlyFinished = 0.92;

    // position / duration limited to 0..1; 0 when the duration is unknown
    double progress() const;
    bool isNearlyFinished() const { return progress() > kNearlyFinished; }

    static QString movieKey(const QString &movieId) { return QStringLiteral("vod:") + movieId; }
    static QString episodeKey(const QString &seriesId, const QString &episodeId)
    {
        return QStringLiteral("series:") + seriesId + QLatin1Char(':') + episodeId;
    }

    static const QStringList &jsonKeys();
    QVariantMap toJson() const;
    // Throws RecordFormatException when a required field is missing or of the wrong type.
    static ContinueWatchingItem fromJson(const QVariantMap &map);

    bool operator==(const ContinueWatchingItem &) const = default;
};
