/*
 * Fills the catalogue's record types from two origins: JSON records of an Xtream server and parsed
 * playlist entries. Each XtreamFields reader collects the values of its keys in one call and then
 * converts them by position. The fromXtream() factories wrap these readers with a Texts of their
 * own, while the fromM3u() factories copy fields from an entry. A film's playlist address and
 * headers go through setPlaylistStream(), which stores them apart from the other fields.
 */
#include "data/models/Category.h"
#include "data/models/ChannelNumbers.h"
#include "data/models/LiveChannel.h"
#include "data/models/M3uEntry.h"
#include "data/models/SeriesItem.h"
#include "data/models/VodItem.h"
#include "data/models/XtreamFields.h"

#include <limits>

using SafeParse::Value;
using namespace std::string_view_literals;

namespace XtreamFields {

// The kind comes from the caller, since neither of the two keys read here tells it.
Category readCategory(const Value &json, ContentKind kind, Texts &texts)
{
    static constexpr std::array keys{"category_id"sv, "category_name"sv};
    const auto v = collect(json, keys);
    Category c;
    c.id = texts.string(v[0]);
    c.name = texts.string(v[1], QStringLiteral("Uncategorized"));
    c.kind = kind;
    return c;
}

LiveChannel readLiveChannel(const Value &json, Texts &texts)
{
    // The order is significant: v[i] holds the value of keys[i], so a key inserted in the middle
    // shifts every index after it.
    static constexpr std::array keys{"stream_id"sv, "name"sv, "stream_icon"sv, "category_id"sv,
                                     "epg_channel_id"sv, "num"sv, "tv_archive"sv, "tv_archive_duration"sv};
    const auto v = collect(json, keys);
    LiveChannel c;
    c.streamId = texts.string(v[0]);
    c.name = texts.string(v[1], QStringLiteral("Unnamed channel"));
    c.logoUrl = texts.stringOrNull(v[2]);
    c.categoryId = texts.repeated(v[3]);
    c.epgChannelId = texts.stringOrNull(v[4]);
    c.number = ChannelNumbers::fromValue(v[5]);
    // Catch-up needs both the flag and a positive number of days; otherwise the archive keeps its
    // initial state.
    if (SafeParse::boolVal(v[6])) {
        const qint64 days = SafeParse::intVal(v[7]);
        if (days > 0) {
            c.archive.mode = CatchupMode::Xtream;
            // Capped before narrowing: a count beyond the range of int becomes 2147483647 and
            // cannot turn into some other number.
            c.archive.days = int(std::min<qint64>(days, std::numeric_limits<int>::max()));
        }
    }
    return c;
}

VodItem readVodItem(const Value &json, Texts &texts)
{
    static constexpr std::array keys{"stream_id"sv, "name"sv, "stream_icon"sv, "category_id"sv,
                                     "container_extension"sv, "rating"sv, "added"sv};
    const auto v = collect(json, keys);
    VodItem m;
    m.streamId = texts.string(v[0]);
    m.name = texts.string(v[1], QStringLiteral("Untitled"));
    m.posterUrl = texts.stringOrNull(v[2]);
    m.categoryId = texts.repeated(v[3]);
    // When no extension is read, the field keeps the value a new VodItem starts with.
    if (auto extension = texts.repeatedOrNull(v[4]))
        m.containerExtension = std::move(*extension);
    m.rating = SafeParse::doubleVal(v[5]);
    m.added = SafeParse::epochSeconds(v[6]);
    return m;
}

SeriesItem readSeriesItem(const Value &json, Texts &texts)
{
    static constexpr std::array keys{"series_id"sv, "name"sv,  "cover"sv,        "category_id"sv,
                                     "rating"sv,    "genre"sv, "plot"sv,         "releaseDate"sv,
                                     "release_date"sv, "backdrop_path"sv, "last_modified"sv};
    const auto v = collect(json, keys);
    SeriesItem s;
    s.seriesId = texts.string(v[0]);
    s.name = texts.string(v[1], QStringLiteral("Untitled series"));
    s.coverUrl = texts.stringOrNull(v[2]);
    s.categoryId = texts.repeated(v[3]);
    s.rating = SafeParse::doubleVal(v[4]);
    s.genre = texts.repeated(v[5]);
    s.plot = texts.string(v[6]);
    // Two spellings of the key are accepted. "release_date" counts only when "releaseDate" is
    // absent or null; an empty text in "releaseDate" still wins.
    s.releaseDate = texts.repeated(v[7].isAbsentOrNull() ? v[8] : v[7]);
    // Only a non-empty list counts; a plain text there is no backdrop.
    s.backdropUrl = texts.stringOrNull(v[9].firstElement());
    s.lastModified = SafeParse::epochSeconds(v[10]);
    return s;
}

} // namespace XtreamFields

Category Category::fromXtream(const Value &json, ContentKind kind)
{
    // Serves this single record. The readers take Texts by reference, so a caller with many
    // records can pass the same one to each.
    XtreamFields::Texts texts;
    return XtreamFields::readCategory(json, kind, texts);
}

LiveChannel LiveChannel::fromXtream(const Value &json)
{
    XtreamFields::Texts texts;
    return XtreamFields::readLiveChannel(json, texts);
}

LiveChannel LiveChannel::fromM3u(const M3uEntry &entry)
{
    LiveChannel c;
    c.streamId = entry.id;
    c.name = entry.name;
    c.logoUrl = entry.logoUrl;
    // A playlist has no category ids, so the group title takes that role: entries with equal
    // titles fall into the same category.
    c.categoryId = entry.groupTitle;
    c.directUrl = entry.url;
    c.epgChannelId = entry.tvgId;
    c.headers = entry.headers;
    c.guideShiftSeconds = entry.guideShiftSeconds;
    c.number = entry.channelNumber;
    c.archive = entry.archive.value();
    return c;
}

VodItem VodItem::fromXtream(const Value &json)
{
    XtreamFields::Texts texts;
    return XtreamFields::readVodItem(json, texts);
}

VodItem VodItem::fromM3u(const M3uEntry &entry)
{
    VodItem m;
    m.streamId = entry.id;
    m.name = entry.name;
    m.posterUrl = entry.logoUrl;
    m.categoryId = entry.groupTitle;
    // The extension is derived from the address, with "mp4" when none can be found there.
    m.containerExtension = extensionFromUrl(entry.url);
    m.rating = 0;
    m.setPlaylistStream(entry.url, entry.headers);
    return m;
}

const StreamHeaders VodItem::kNoHeaders;

void VodItem::setPlaylistStream(std::optional<QString> url, StreamHeaders headers)
{
    // Drops any earlier stream first, so a call with neither address nor headers clears the item
    // and allocates nothing.
    m_playlist = {};
    if (!url && headers.isEmpty())
        return;
    auto *stream = new PlaylistStream;
    stream->url = std::move(url);
    stream->headers = std::move(headers);
    // The stream is filled before this point; from here on m_playlist owns it.
    m_playlist.reset(stream);
}

QString VodItem::extensionFromUrl(const QString &url)
{
    const qsizetype query = url.indexOf(QLatin1Char('?'));
    const QStringView path = query < 0 ? QStringView(url) : QStringView(url).left(query);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // No dot at all, or nothing after the last one.
    if (dot < 0 || dot == path.size() - 1)
        return QStringLiteral("mp4");
    const QStringView extension = path.mid(dot + 1);
    if (extension.size() > 5)
        return QStringLiteral("mp4");
    // Copies the characters, because the view only points into the caller's url.
    return extension.toString();
}

SeriesItem SeriesItem::fromXtream(const Value &json)
{
    XtreamFields::Texts texts;
    return XtreamFields::readSeriesItem(json, texts);
}
