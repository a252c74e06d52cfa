#pragma once

#include "data/models/VodItem.h"

#include <QString>

#include <optional>

// What the movie details screen shows beyond the list entry.
struct VodDetails {
    VodItem item; // the movie, refreshed from the reply where it has data
    QString plot;
    QString cast;
    QString director;
    QString genre;
    QString releaseDate;
    QString duration;
    std::optional<QString> backdropUrl;
    std::optional<QString> youtubeTrailer;

    // From a "get_vod_info" reply and the movie the user opened. Throws ReplyShapeError when
    // "info" or "movie_data" is neither an object nor null/absent.
    static VodDetails fromXtream(const SafeParse::Value &json, const VodItem &item);
    // `item` unchanged, every text empty, no backdrop, no trailer.
    static VodDetails emptyFor(const VodItem &item);
};
