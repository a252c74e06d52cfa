#pragma once

#include "data/models/SeriesItem.h"

#include <QString>

#include <optional>
#include <vector>

// One episode of a season.
struct Episode {
    QString id;                                    // stream id used in the episode's stream URL
    QString title;
    qint64 episodeNum = 0;
    QString containerExtension = QStringLiteral("mp4");
    std::optional<QString> imageUrl;
    QString plot;
    QString duration;

    // Throws ReplyShapeError when the episode's "info" is neither an object nor null/absent.
    static Episode fromXtream(const SafeParse::Value &json);
};

struct Season {
    qint64 number = 0;              // 0 when the server's key is not a number
    QString name;
    std::vector<Episode> episodes;  // ascending by episode number
};

// What the series details screen shows: the refreshed series, its cast and its seasons.
struct SeriesDetails {
    SeriesItem series;
    QString cast;
    std::vector<Season> seasons;    // ascending by season number

    // From a "get_series_info" reply and the series the user opened. Throws ReplyShapeError
    // when "info", "episodes" or an episode's "info" is neither an object nor null/absent.
    static SeriesDetails fromXtream(const SafeParse::Value &json, const SeriesItem &series);
    // The given series, an empty cast and no seasons.
    static SeriesDetails emptyFor(const SeriesItem &series);
};
