/*
 * Turns a watching position into a map for storage and back, and works out the share already seen.
 * toJson and fromJson have to use the same key texts: a key renamed on one side alone is lost on
 * reading or makes it throw. Reading fills absent optional fields with none or a default, and
 * throws for the fields an item cannot do without.
 */
#include "data/models/ContinueWatchingItem.h"

#include "core/utils/IsoDateTime.h"
#include "data/models/RecordFields.h"

#include <algorithm>

using namespace RecordFields;

namespace {
// Handed to the RecordFields readers with each key, to tell them which sort of record they read.
constexpr const char *kRecord = "progress";
}

double ContinueWatchingItem::progress() const
{
    // Keeps the division below from dividing by zero; a negative duration counts as unknown too.
    if (durationSeconds <= 0)
        return 0.0;
    // Both are cast first, since whole-number division would give 0 for 2700 of 6000 seconds
    // instead of 0.45. A position past the end, such as 6100 of 6000, gives 1.0.
    return std::clamp(double(positionSeconds) / double(durationSeconds), 0.0, 1.0);
}

const QStringList &ContinueWatchingItem::jsonKeys()
{
    // Built on the first call and kept, so the returned reference stays valid. "headers" is listed
    // although toJson leaves it out when there are none.
    static const QStringList keys{
        QStringLiteral("key"),        QStringLiteral("kind"),
        QStringLiteral("title"),      QStringLiteral("subtitle"),
        QStringLiteral("imageUrl"),   QStringLiteral("playbackId"),
        QStringLiteral("containerExtension"), QStringLiteral("directUrl"),
        QStringLiteral("positionSeconds"),    QStringLiteral("durationSeconds"),
        QStringLiteral("updatedAt"),  QStringLiteral("seriesId"),
        QStringLiteral("season"),     QStringLiteral("episodeNum"),
        QStringLiteral("headers"),
    };
    return keys;
}

QVariantMap ContinueWatchingItem::toJson() const
{
    QVariantMap map{
        {QStringLiteral("key"), key},
        {QStringLiteral("kind"), qint64(kind)},
        {QStringLiteral("title"), title},
        {QStringLiteral("subtitle"), textOrNull(subtitle)},
        {QStringLiteral("imageUrl"), textOrNull(imageUrl)},
        {QStringLiteral("playbackId"), playbackId},
        {QStringLiteral("containerExtension"), containerExtension},
        {QStringLiteral("directUrl"), directUrl},
        {QStringLiteral("positionSeconds"), positionSeconds},
        {QStringLiteral("durationSeconds"), durationSeconds},
        {QStringLiteral("updatedAt"), IsoDateTime::toLocalText(updatedAt)},
        {QStringLiteral("seriesId"), textOrNull(seriesId)},
        {QStringLiteral("season"), integerOrNull(season)},
        {QStringLiteral("episodeNum"), integerOrNull(episodeNum)},
    };
    if (!headers.isEmpty())
        map.insert(QStringLiteral("headers"), headers.toMap());
    return map;
}

ContinueWatchingItem ContinueWatchingItem::fromJson(const QVariantMap &map)
{
    ContinueWatchingItem item;
    item.key = requiredText(map, QStringLiteral("key"), kRecord);
    const qint64 kindIndex = requiredInteger(map, QStringLiteral("kind"), kRecord);
    const auto kind = ContentKinds::fromIndex(kindIndex);
    // The stored number is checked before it becomes a ContentKind, so an unknown kind ends the
    // reading here instead of passing for a real one.
    if (!kind)
        throw RecordFormatException(
            QStringLiteral("Stored progress record: field \"kind\" holds the unknown kind %1").arg(kindIndex));
    item.kind = *kind;
    item.title = requiredText(map, QStringLiteral("title"), kRecord);
    item.subtitle = optionalText(map, QStringLiteral("subtitle"), kRecord);
    item.imageUrl = optionalText(map, QStringLiteral("imageUrl"), kRecord);
    item.playbackId = requiredText(map, QStringLiteral("playbackId"), kRecord);
    // The same default as the field's own, so a record without an extension reads like a new item.
    item.containerExtension =
        optionalText(map, QStringLiteral("containerExtension"), kRecord).value_or(QStringLiteral("mp4"));
    item.directUrl = optionalText(map, QStringLiteral("directUrl"), kRecord).value_or(QString());
    item.positionSeconds = optionalInteger(map, QStringLiteral("positionSeconds"), kRecord).value_or(0);
    // A record without a duration gets 0, which progress() reports as 0.0 and so as not nearly
    // finished.
    item.durationSeconds = optionalInteger(map, QStringLiteral("durationSeconds"), kRecord).value_or(0);
    item.updatedAt = requiredDateTime(map, QStringLiteral("updatedAt"), kRecord);
    item.seriesId = optionalText(map, QStringLiteral("seriesId"), kRecord);
    item.season = optionalInteger(map, QStringLiteral("season"), kRecord);
    item.episodeNum = optionalInteger(map, QStringLiteral("episodeNum"), kRecord);
    // A missing key gives an empty map here, so a record written without headers still loads.
    item.headers = StreamHeaders::fromMap(map.value(QStringLiteral("headers")).toMap());
    return item;
}
