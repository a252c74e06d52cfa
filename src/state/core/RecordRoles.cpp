/*
 * Carries plain records to QML and back. Each record type has one table of field names and
 * readers, and from that table come its model roles, its role values and its whole-record map, so
 * the three always agree. Values on the way out pass through ownTexts(), which gives QML texts of
 * its own. RecordFromVariant goes the other way for the records that screens hand back: it looks
 * fields up by the same names and fills in defaults for missing ones. A renamed field must
 * therefore change in both its table and its reader.
 */
#include "state/core/RecordRoles.h"

#include <QVariantList>

namespace {

// An empty optional becomes an invalid QVariant, which QML sees as undefined; optionalText() turns
// that back into an empty optional.
template <typename T>
QVariant opt(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// A record's stream headers as the map screens hand back, null when there are none.
QVariant headersOf(const StreamHeaders &headers)
{
    // A script object is truthy even when it has no entries, so an invalid value lets QML test for
    // headers with a plain condition.
    return headers.isEmpty() ? QVariant() : QVariant(headers.toMap());
}

StreamHeaders headersFrom(const QVariantMap &map)
{
    // A missing or null entry converts to an empty map here, so records without headers need no
    // check of their own.
    return StreamHeaders::fromMap(map.value(QStringLiteral("headers")).toMap());
}

// Record texts share large blocks (TextArena) that live while any one of their texts does. What
// goes to QML is a copy of its own, so that a text the script engine holds until its next
// collection never keeps a replaced list's blocks alive.
QVariant ownTexts(QVariant value)
{
    // Goes by the exact type held: texts are copied, maps and lists are walked recursively so that
    // nested texts (headers, the episodes of a season) are copied too. Numbers, dates and other
    // types pass through as they are, so a new field that holds texts in another container type,
    // such as QStringList, would need its own case.
    switch (value.metaType().id()) {
    case QMetaType::QString: {
        const QString &text = *static_cast<const QString *>(value.constData());
        // Copying a QString normally only shares its data. Building it from pointer and length
        // allocates a new block, which is what cuts the tie to the shared one.
        if (!text.isEmpty())
            return QVariant(QString(text.constData(), text.size()));
        return value;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = ownTexts(std::move(it.value()));
        return QVariant(map);
    }
    case QMetaType::QVariantList: {
        QVariantList list = value.toList();
        for (QVariant &element : list)
            element = ownTexts(std::move(element));
        return QVariant(list);
    }
    default:
        return value;
    }
}

// One table per record: role names in field order and how to read each.
template <typename Record>
struct Field {
    // Must be a plain Latin-1 literal: namesOf() hands it out as raw bytes, which
    // RecordListModelBase::get() reads as UTF-8, while mapOf() reads it as Latin-1. Only ASCII
    // comes out the same in both.
    const char *name;
    // A plain function pointer, so the lambdas in the tables can't capture anything and work from
    // the record alone.
    QVariant (*read)(const Record &);
};

// A field's role number is Qt::UserRole (256) plus its place in the table: for a live channel
// streamId is 256, name 257 and archiveDays 263. Inserting or moving a field renumbers those after
// it, so code should find roles by name and not store the numbers.
template <typename Record, size_t N>
QHash<int, QByteArray> namesOf(const Field<Record> (&fields)[N])
{
    QHash<int, QByteArray> names;
    for (size_t i = 0; i < N; ++i)
        names.insert(Qt::UserRole + int(i), QByteArray(fields[i].name));
    return names;
}

template <typename Record, size_t N>
QVariant dataOf(const Field<Record> (&fields)[N], const Record &record, int role)
{
    // Undoes the numbering of namesOf(). Built-in roles fall below zero, for instance
    // Qt::DisplayRole (0) gives -256, and the range check answers them with an invalid value.
    const int index = role - Qt::UserRole;
    return index >= 0 && size_t(index) < N ? ownTexts(fields[index].read(record)) : QVariant();
}

// Every field gets an entry, also when its value is invalid, so the map has the same keys for each
// record of a type.
template <typename Record, size_t N>
QVariantMap mapOf(const Field<Record> (&fields)[N], const Record &record)
{
    QVariantMap map;
    for (size_t i = 0; i < N; ++i)
        map.insert(QString::fromLatin1(fields[i].name), ownTexts(fields[i].read(record)));
    return map;
}

// The kind travels as its text name, not as the enum's number.
const Field<Category> kCategory[] = {
    {"id", [](const Category &r) { return QVariant(r.id); }},
    {"name", [](const Category &r) { return QVariant(r.name); }},
    {"kind", [](const Category &r) { return QVariant(ContentKinds::name(r.kind)); }},
};

// archiveDays is 0 when the channel has no archive, so QML needs only one number to know both
// whether there is one and how far back it goes.
const Field<LiveChannel> kLiveChannel[] = {
    {"streamId", [](const LiveChannel &r) { return QVariant(r.streamId); }},
    {"name", [](const LiveChannel &r) { return QVariant(r.name); }},
    {"logoUrl", [](const LiveChannel &r) { return opt(r.logoUrl); }},
    {"categoryId", [](const LiveChannel &r) { return QVariant(r.categoryId); }},
    {"directUrl", [](const LiveChannel &r) { return opt(r.directUrl); }},
    {"headers", [](const LiveChannel &r) { return headersOf(r.headers); }},
    {"number", [](const LiveChannel &r) { return QVariant(r.number); }}, // 0: none
    {"archiveDays", [](const LiveChannel &r) { return QVariant(r.archive.exists() ? r.archive.days : 0); }},
};

// The added time is shown in local time and left invalid when unknown; vodItem() converts it back
// to UTC. directUrl and headers come from accessors here, not from fields, and are set again
// together through setPlaylistStream().
const Field<VodItem> kVodItem[] = {
    {"streamId", [](const VodItem &r) { return QVariant(r.streamId); }},
    {"name", [](const VodItem &r) { return QVariant(r.name); }},
    {"posterUrl", [](const VodItem &r) { return opt(r.posterUrl); }},
    {"categoryId", [](const VodItem &r) { return QVariant(r.categoryId); }},
    {"containerExtension", [](const VodItem &r) { return QVariant(r.containerExtension); }},
    {"rating", [](const VodItem &r) { return QVariant(r.rating); }},
    {"added", [](const VodItem &r) { return r.added ? QVariant(r.added->toLocalTime()) : QVariant(); }},
    {"directUrl", [](const VodItem &r) { return opt(r.directUrl()); }},
    {"headers", [](const VodItem &r) { return headersOf(r.headers()); }},
};

// lastModified follows the same rule as a movie's added time: local time on the way out, UTC again
// in seriesItem().
const Field<SeriesItem> kSeriesItem[] = {
    {"seriesId", [](const SeriesItem &r) { return QVariant(r.seriesId); }},
    {"name", [](const SeriesItem &r) { return QVariant(r.name); }},
    {"coverUrl", [](const SeriesItem &r) { return opt(r.coverUrl); }},
    {"categoryId", [](const SeriesItem &r) { return QVariant(r.categoryId); }},
    {"rating", [](const SeriesItem &r) { return QVariant(r.rating); }},
    {"genre", [](const SeriesItem &r) { return QVariant(r.genre); }},
    {"plot", [](const SeriesItem &r) { return QVariant(r.plot); }},
    {"releaseDate", [](const SeriesItem &r) { return QVariant(r.releaseDate); }},
    {"backdropUrl", [](const SeriesItem &r) { return opt(r.backdropUrl); }},
    {"lastModified",
     [](const SeriesItem &r) { return r.lastModified ? QVariant(r.lastModified->toLocalTime()) : QVariant(); }},
};

const Field<EpgProgram> kEpgProgram[] = {
    {"title", [](const EpgProgram &r) { return QVariant(r.title); }},
    {"start", [](const EpgProgram &r) { return QVariant(r.start); }},
    {"end", [](const EpgProgram &r) { return QVariant(r.end); }},
    {"nowPlaying", [](const EpgProgram &r) { return QVariant(r.nowPlaying); }},
};

// favoriteKey is worked out by the record on each read. mediaRef() doesn't read it back, so
// changing it in a map has no effect on the rebuilt record.
const Field<MediaRef> kMediaRef[] = {
    {"id", [](const MediaRef &r) { return QVariant(r.id); }},
    {"kind", [](const MediaRef &r) { return QVariant(ContentKinds::name(r.kind)); }},
    {"name", [](const MediaRef &r) { return QVariant(r.name); }},
    {"imageUrl", [](const MediaRef &r) { return opt(r.imageUrl); }},
    {"categoryId", [](const MediaRef &r) { return QVariant(r.categoryId); }},
    {"rating", [](const MediaRef &r) { return QVariant(r.rating); }},
    {"directUrl", [](const MediaRef &r) { return opt(r.directUrl); }},
    {"containerExtension", [](const MediaRef &r) { return opt(r.containerExtension); }},
    {"favoriteKey", [](const MediaRef &r) { return QVariant(r.favoriteKey()); }},
    {"headers", [](const MediaRef &r) { return headersOf(r.headers); }},
};

// season, episodeNum and seriesId are invalid when unset, which keeps "no season" apart from
// season 0. progress is calculated from the record on each read and is ignored by
// continueWatchingItem().
const Field<ContinueWatchingItem> kContinueWatching[] = {
    {"key", [](const ContinueWatchingItem &r) { return QVariant(r.key); }},
    {"kind", [](const ContinueWatchingItem &r) { return QVariant(ContentKinds::name(r.kind)); }},
    {"title", [](const ContinueWatchingItem &r) { return QVariant(r.title); }},
    {"subtitle", [](const ContinueWatchingItem &r) { return opt(r.subtitle); }},
    {"imageUrl", [](const ContinueWatchingItem &r) { return opt(r.imageUrl); }},
    {"playbackId", [](const ContinueWatchingItem &r) { return QVariant(r.playbackId); }},
    {"containerExtension", [](const ContinueWatchingItem &r) { return QVariant(r.containerExtension); }},
    {"directUrl", [](const ContinueWatchingItem &r) { return QVariant(r.directUrl); }},
    {"positionSeconds", [](const ContinueWatchingItem &r) { return QVariant(r.positionSeconds); }},
    {"durationSeconds", [](const ContinueWatchingItem &r) { return QVariant(r.durationSeconds); }},
    {"updatedAt", [](const ContinueWatchingItem &r) { return QVariant(r.updatedAt); }},
    {"seriesId", [](const ContinueWatchingItem &r) { return opt(r.seriesId); }},
    {"season", [](const ContinueWatchingItem &r) { return opt(r.season); }},
    {"episodeNum", [](const ContinueWatchingItem &r) { return opt(r.episodeNum); }},
    {"progress", [](const ContinueWatchingItem &r) { return QVariant(r.progress()); }},
    {"headers", [](const ContinueWatchingItem &r) { return headersOf(r.headers); }},
};

// isXtream is calculated by the record; the optional fields come out invalid when unset.
const Field<Profile> kProfile[] = {
    {"id", [](const Profile &r) { return QVariant(r.id); }},
    {"name", [](const Profile &r) { return QVariant(r.name); }},
    {"sourceTypeIndex", [](const Profile &r) { return QVariant(r.sourceTypeIndex); }},
    {"serverUrl", [](const Profile &r) { return QVariant(r.serverUrl); }},
    {"username", [](const Profile &r) { return QVariant(r.username); }},
    {"m3uUrl", [](const Profile &r) { return opt(r.m3uUrl); }},
    {"epgUrl", [](const Profile &r) { return opt(r.epgUrl); }},
    {"createdAt", [](const Profile &r) { return QVariant(r.createdAt); }},
    {"lastUsedAt", [](const Profile &r) { return opt(r.lastUsedAt); }},
    {"avatarColorHex", [](const Profile &r) { return opt(r.avatarColorHex); }},
    {"expiresAt", [](const Profile &r) { return opt(r.expiresAt); }},
    {"userAgent", [](const Profile &r) { return opt(r.userAgent); }},
    {"isXtream", [](const Profile &r) { return QVariant(r.isXtream()); }},
};

// Also used for the entries inside a season's episodes list, so a field added here shows up there
// as well.
const Field<Episode> kEpisode[] = {
    {"id", [](const Episode &r) { return QVariant(r.id); }},
    {"title", [](const Episode &r) { return QVariant(r.title); }},
    {"episodeNum", [](const Episode &r) { return QVariant(r.episodeNum); }},
    {"containerExtension", [](const Episode &r) { return QVariant(r.containerExtension); }},
    {"imageUrl", [](const Episode &r) { return opt(r.imageUrl); }},
    {"plot", [](const Episode &r) { return QVariant(r.plot); }},
    {"duration", [](const Episode &r) { return QVariant(r.duration); }},
};

const Field<Season> kSeason[] = {
    {"number", [](const Season &r) { return QVariant(r.number); }},
    {"name", [](const Season &r) { return QVariant(r.name); }},
    {"episodes",
     [](const Season &r) {
         // Nests each episode as a full map, since the records themselves aren't QML types. The
         // list is built anew on every read of this role, so a caller that needs several episodes
         // should read it once and keep it.
         QVariantList list;
         list.reserve(qsizetype(r.episodes.size()));
         for (const Episode &e : r.episodes)
             list.append(toVariantMap(e));
         return QVariant(list);
     }},
};

// A missing key gives an empty text, never an error.
QString text(const QVariantMap &map, const char *key)
{
    return map.value(QString::fromLatin1(key)).toString();
}

// Missing, undefined and null all mean "not set". A text that is present but empty still counts as
// set.
std::optional<QString> optionalText(const QVariantMap &map, const char *key)
{
    const QVariant v = map.value(QString::fromLatin1(key));
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toString();
}

// The names compared here must match what ContentKinds::name() writes into the maps. A missing or
// unknown name falls back to Live.
ContentKind kindOf(const QVariantMap &map)
{
    const QString name = text(map, "kind");
    if (name == QLatin1String("vod"))
        return ContentKind::Vod;
    if (name == QLatin1String("series"))
        return ContentKind::Series;
    return ContentKind::Live;
}

} // namespace

// Defines the three functions of one record from its table. A new record needs its table, a line
// below and the matching declarations; a new field needs only a table entry to reach QML.
#define TELVORA_RECORD_ROLES_IMPL(Record, table)                                                   \
    QHash<int, QByteArray> RecordRoles<Record>::names() { return namesOf(table); }                \
    QVariant RecordRoles<Record>::data(const Record &record, int role) { return dataOf(table, record, role); } \
    QVariantMap toVariantMap(const Record &record) { return mapOf(table, record); }

TELVORA_RECORD_ROLES_IMPL(Category, kCategory)
TELVORA_RECORD_ROLES_IMPL(LiveChannel, kLiveChannel)
TELVORA_RECORD_ROLES_IMPL(VodItem, kVodItem)
TELVORA_RECORD_ROLES_IMPL(SeriesItem, kSeriesItem)
TELVORA_RECORD_ROLES_IMPL(EpgProgram, kEpgProgram)
TELVORA_RECORD_ROLES_IMPL(MediaRef, kMediaRef)
TELVORA_RECORD_ROLES_IMPL(ContinueWatchingItem, kContinueWatching)
TELVORA_RECORD_ROLES_IMPL(Profile, kProfile)
TELVORA_RECORD_ROLES_IMPL(Episode, kEpisode)
TELVORA_RECORD_ROLES_IMPL(Season, kSeason)

#undef TELVORA_RECORD_ROLES_IMPL

namespace RecordFromVariant {

// Fills a channel from a map that may be incomplete: missing texts become empty, missing optionals
// stay unset.
LiveChannel liveChannel(const QVariantMap &map)
{
    LiveChannel r;
    r.streamId = text(map, "streamId");
    r.name = text(map, "name");
    r.logoUrl = optionalText(map, "logoUrl");
    r.categoryId = text(map, "categoryId");
    r.directUrl = optionalText(map, "directUrl");
    r.headers = headersFrom(map);
    // toInt() gives 0 for a missing or non-numeric value, which is also the table's mark for a
    // channel without a number.
    r.number = map.value(QStringLiteral("number")).toInt();
    return r;
}

VodItem vodItem(const QVariantMap &map)
{
    VodItem r;
    r.streamId = text(map, "streamId");
    r.name = text(map, "name");
    r.posterUrl = optionalText(map, "posterUrl");
    r.categoryId = text(map, "categoryId");
    const QString extension = text(map, "containerExtension");
    // Both a missing and an empty extension become mp4, so the record always has one.
    r.containerExtension = extension.isEmpty() ? QStringLiteral("mp4") : extension;
    r.rating = map.value(QStringLiteral("rating")).toDouble();
    const QVariant added = map.value(QStringLiteral("added"));
    // Without this check a missing date would be stored as a set but invalid time, and the item
    // would no longer count as having none. Otherwise local time goes back to UTC: 14:00 in a
    // UTC+2 zone is stored as 12:00.
    if (added.isValid() && !added.isNull())
        r.added = added.toDateTime().toUTC();
    r.setPlaylistStream(optionalText(map, "directUrl"), headersFrom(map));
    return r;
}

SeriesItem seriesItem(const QVariantMap &map)
{
    SeriesItem r;
    r.seriesId = text(map, "seriesId");
    r.name = text(map, "name");
    r.coverUrl = optionalText(map, "coverUrl");
    r.categoryId = text(map, "categoryId");
    r.rating = map.value(QStringLiteral("rating")).toDouble();
    r.genre = text(map, "genre");
    r.plot = text(map, "plot");
    r.releaseDate = text(map, "releaseDate");
    r.backdropUrl = optionalText(map, "backdropUrl");
    const QVariant modified = map.value(QStringLiteral("lastModified"));
    // Leaves the time unset when the map has none, as for a movie's added time.
    if (modified.isValid() && !modified.isNull())
        r.lastModified = modified.toDateTime().toUTC();
    return r;
}

MediaRef mediaRef(const QVariantMap &map)
{
    MediaRef r;
    r.id = text(map, "id");
    r.kind = kindOf(map);
    r.name = text(map, "name");
    r.imageUrl = optionalText(map, "imageUrl");
    r.categoryId = text(map, "categoryId");
    r.rating = map.value(QStringLiteral("rating")).toDouble();
    r.directUrl = optionalText(map, "directUrl");
    // Stays optional here, with no mp4 default, so an unknown extension remains recognisable as
    // unknown.
    r.containerExtension = optionalText(map, "containerExtension");
    r.headers = headersFrom(map);
    return r;
}

ContinueWatchingItem continueWatchingItem(const QVariantMap &map)
{
    ContinueWatchingItem r;
    r.key = text(map, "key");
    r.kind = kindOf(map);
    r.title = text(map, "title");
    r.subtitle = optionalText(map, "subtitle");
    r.imageUrl = optionalText(map, "imageUrl");
    r.playbackId = text(map, "playbackId");
    const QString extension = text(map, "containerExtension");
    r.containerExtension = extension.isEmpty() ? QStringLiteral("mp4") : extension;
    // Plain text in this record, not an optional: a missing address is an empty text.
    r.directUrl = text(map, "directUrl");
    r.headers = headersFrom(map);
    r.positionSeconds = map.value(QStringLiteral("positionSeconds")).toLongLong();
    r.durationSeconds = map.value(QStringLiteral("durationSeconds")).toLongLong();
    const QVariant updated = map.value(QStringLiteral("updatedAt"));
    // An item whose map lacks the time counts as updated right now.
    r.updatedAt = updated.isValid() ? updated.toDateTime() : QDateTime::currentDateTime();
    r.seriesId = optionalText(map, "seriesId");
    const QVariant season = map.value(QStringLiteral("season"));
    // toLongLong() would turn a missing season into 0, a number that could pass for a real one, so
    // the field is left unset instead. The episode number below is treated the same way.
    if (season.isValid() && !season.isNull())
        r.season = season.toLongLong();
    const QVariant episodeNum = map.value(QStringLiteral("episodeNum"));
    if (episodeNum.isValid() && !episodeNum.isNull())
        r.episodeNum = episodeNum.toLongLong();
    return r;
}

Episode episode(const QVariantMap &map)
{
    Episode r;
    r.id = text(map, "id");
    r.title = text(map, "title");
    // Unlike in a continue-watching item, the number is not optional here: a missing one becomes
    // 0.
    r.episodeNum = map.value(QStringLiteral("episodeNum")).toLongLong();
    const QString extension = text(map, "containerExtension");
    r.containerExtension = extension.isEmpty() ? QStringLiteral("mp4") : extension;
    r.imageUrl = optionalText(map, "imageUrl");
    r.plot = text(map, "plot");
    r.duration = text(map, "duration");
    return r;
}

} // namespace RecordFromVariant
