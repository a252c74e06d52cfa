/*
 * Builds the details of one movie or series from an Xtream reply and fills gaps from the list
 * record the user opened. Each fromXtream first checks the parts that must be objects and throws
 * ReplyShapeError if one has the wrong shape, before any field is read. A series joins two parts
 * of the reply by season number: "seasons" supplies only names, while "episodes" decides which
 * seasons exist and what they contain. The emptyFor members give a result that holds just the list
 * record.
 */
#include "data/models/ReplyShapeError.h"
#include "data/models/SeriesDetails.h"
#include "data/models/VodDetails.h"
#include "data/models/XtreamFields.h"

#include "core/json/SafeParseText.h"

#include <algorithm>
#include <map>

using SafeParse::Value;
using namespace std::string_view_literals;

namespace {

// A reply part that must be an object: null or absent reads as an empty object; any other type
// fails the whole build. Panels answer a title that does not exist with an empty list there.
Value requireObjectOrNothing(const Value &value, const QString &message)
{
    if (value.isAbsentOrNull() || value.isObject())
        return value;
    throw ReplyShapeError(message);
}

// Called before the shape check, so it also runs for good replies, whose message is then dropped.
// An empty list means the title has no details; any other wrong shape is an unexpected reply.
QString missingMessage(const Value &value)
{
    if (value.isArray() && value.array().size() == 0)
        return ReplyShapeError::noDetails();
    return ReplyShapeError::unexpectedDetails();
}

// `key`, or `alternative` when `key` is absent or null.
Value either(const Value &object, std::string_view key, std::string_view alternative)
{
    // An empty text counts as present, so the alternative is not read for it.
    const Value first = object[key];
    return first.isAbsentOrNull() ? object[alternative] : first;
}

} // namespace

VodDetails VodDetails::emptyFor(const VodItem &item)
{
    VodDetails d;
    d.item = item;
    return d;
}

VodDetails VodDetails::fromXtream(const Value &json, const VodItem &item)
{
    const Value infoValue = json["info"];
    const Value info = requireObjectOrNothing(infoValue, missingMessage(infoValue));
    const Value movieData = requireObjectOrNothing(json["movie_data"], ReplyShapeError::unexpectedDetails());

    VodDetails d;
    d.backdropUrl = SafeParse::stringOrNull(info["backdrop_path"].firstElement());
    // Without "movie_data" the list record is used whole, even when "info" holds a name or a
    // rating.
    if (movieData.isObject()) {
        VodItem m;
        m.streamId = SafeParse::string(movieData["stream_id"], item.streamId);
        m.name = SafeParse::string(info["name"], item.name);
        m.posterUrl = SafeParse::stringOrNull(info["movie_image"]);
        // A reply without a picture must not remove the poster the list already showed.
        if (!m.posterUrl)
            m.posterUrl = item.posterUrl;
        // The category is taken from the list record; the reply is not asked for it.
        m.categoryId = item.categoryId;
        m.containerExtension = SafeParse::stringOrNull(movieData["container_extension"]).value_or(item.containerExtension);
        m.rating = SafeParse::doubleVal(info["rating"], item.rating);
        d.item = std::move(m);
    } else {
        d.item = item;
    }
    d.plot = SafeParse::string(either(info, "plot", "description"));
    d.cast = SafeParse::string(either(info, "cast", "actors"));
    d.director = SafeParse::string(info["director"]);
    d.genre = SafeParse::string(info["genre"]);
    d.releaseDate = SafeParse::string(either(info, "releasedate", "release_date"));
    d.duration = SafeParse::string(info["duration"]);
    d.youtubeTrailer = SafeParse::stringOrNull(info["youtube_trailer"]);
    return d;
}

Episode Episode::fromXtream(const Value &json)
{
    // A throw from here is not caught in SeriesDetails::fromXtream, so one episode with a
    // malformed "info" fails the whole series.
    const Value info = requireObjectOrNothing(json["info"], ReplyShapeError::unexpectedDetails());
    Episode e;
    e.id = SafeParse::string(json["id"]);
    e.title = SafeParse::string(json["title"], QStringLiteral("Episode"));
    e.episodeNum = SafeParse::intVal(json["episode_num"]);
    e.containerExtension = SafeParse::stringOrNull(json["container_extension"]).value_or(QStringLiteral("mp4"));
    e.imageUrl = SafeParse::stringOrNull(info["movie_image"]);
    e.plot = SafeParse::string(info["plot"]);
    e.duration = SafeParse::string(info["duration"]);
    return e;
}

SeriesDetails SeriesDetails::emptyFor(const SeriesItem &series)
{
    SeriesDetails d;
    d.series = series;
    return d;
}

SeriesDetails SeriesDetails::fromXtream(const Value &json, const SeriesItem &series)
{
    const Value infoValue = json["info"];
    const Value info = requireObjectOrNothing(infoValue, missingMessage(infoValue));
    const Value episodesValue = json["episodes"];
    // Both parts are checked before anything is built, and an empty list in either one is reported
    // as no details.
    const Value episodes = requireObjectOrNothing(episodesValue, missingMessage(episodesValue));

    SeriesDetails d;
    // A reference into the result, so the assignments below fill d.series directly.
    SeriesItem &s = d.series;
    // The id, category and backdrop come from the list record alone; the other texts and the
    // rating prefer the reply and fall back to the list.
    s.seriesId = series.seriesId;
    s.name = SafeParse::string(info["name"], series.name);
    s.coverUrl = SafeParse::stringOrNull(info["cover"]);
    if (!s.coverUrl)
        s.coverUrl = series.coverUrl;
    s.categoryId = series.categoryId;
    s.rating = SafeParse::doubleVal(info["rating"], series.rating);
    s.genre = SafeParse::string(info["genre"], series.genre);
    s.plot = SafeParse::string(info["plot"], series.plot);
    s.releaseDate = SafeParse::string(either(info, "releaseDate", "release_date"), series.releaseDate);
    s.backdropUrl = series.backdropUrl;
    s.lastModified = std::nullopt;
    d.cast = SafeParse::string(info["cast"]);

    // Season names by number; a later entry of the same number wins.
    std::map<qint64, QString> names;
    const Value seasons = json["seasons"];
    // Anything but a list is ignored without an error, since the names it would supply can be made
    // from the numbers.
    if (seasons.isArray()) {
        for (const simdjson::dom::element element : seasons.array()) {
            const Value season(element);
            if (!season.isObject())
                continue;
            const qint64 n = SafeParse::intVal(season["season_number"]);
            const Value name = season["name"];
            // Season 2 with a null name is stored as "Season 2".
            names[n] = name.isAbsentOrNull() ? QStringLiteral("Season %1").arg(n) : SafeParse::string(name);
        }
    }

    if (episodes.isObject()) {
        // Keys are season numbers as text; a key that repeats keeps its last value.
        struct Key {
            // Used for sorting and for finding the name. Keys that are not numbers all get 0.
            qint64 number;
            // The key as sent, used to detect repeats: "Specials" and "Extras" share the number 0
            // but stay two seasons. It is a view into the parsed document, so it must not outlive
            // `json`.
            std::string_view text;
            Value value;
        };
        std::vector<Key> keys;
        for (const auto field : episodes.object()) {
            const auto same = std::find_if(keys.begin(), keys.end(), [&](const Key &k) { return k.text == field.key; });
            if (same != keys.end()) {
                // The later value replaces the earlier one in place, so the entry keeps its first
                // position.
                same->value = Value(field.value);
                continue;
            }
            keys.push_back({SafeParse::Text::parseInteger(field.key).value_or(0), field.key, Value(field.value)});
        }
        // Sorted by number because text order would put "10" before "2". The sort is stable, so
        // keys of equal number stay in reply order.
        std::stable_sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) { return a.number < b.number; });

        d.seasons.reserve(keys.size());
        for (const Key &key : keys) {
            Season season;
            season.number = key.number;
            // A value that is not a list still yields a season, just one without episodes.
            if (key.value.isArray()) {
                for (const simdjson::dom::element element : key.value.array()) {
                    const Value episode(element);
                    if (episode.isObject())
                        season.episodes.push_back(Episode::fromXtream(episode));
                }
                // PlayerRequest::nextEpisode follows list order, so this sort makes the next entry
                // the next higher number. Episodes of equal number stay in reply order.
                std::stable_sort(season.episodes.begin(), season.episodes.end(),
                                 [](const Episode &a, const Episode &b) { return a.episodeNum < b.episodeNum; });
            }
            // Names are only looked up, so a season listed in "seasons" but missing from
            // "episodes" is not shown. A key "3" with no name entry becomes "Season 3".
            const auto name = names.find(key.number);
            season.name = name != names.end() ? name->second : QStringLiteral("Season %1").arg(key.number);
            d.seasons.push_back(std::move(season));
        }
    }
    return d;
}
