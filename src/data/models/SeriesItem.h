#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace SafeParse {
class Value;
}

// One series (Xtream accounts only).
struct SeriesItem {
    QString seriesId;
    QString name;
    std::optional<QString> coverUrl;
    QString categoryId;
    double rating = 0;                     // 0 when unknown
    QString genre;                         // may be empty
    QString plot;                          // may be empty
    QString releaseDate;                   // as the server sends it, may be empty
    std::optional<QString> backdropUrl;    // first backdrop image
    std::optional<QDateTime> lastModified; // an instant held in UTC; toLocalTime() to show it

    // Throws EpochRangeError when "last_modified" is beyond the date-time range.
    static SeriesItem fromXtream(const SafeParse::Value &json);

    // Every field: a list fetched again replaces the one on screen only when something changed.
    bool operator==(const SeriesItem &) const = default;
};
