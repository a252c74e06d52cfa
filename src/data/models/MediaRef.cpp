/*
 * Writes a MediaRef as a map of named fields for storage and reads it back under the same names.
 * Reading stops with an exception at the first required field that fails, so the caller gets a
 * whole reference or none.
 */
#include "data/models/MediaRef.h"

#include "data/models/RecordFields.h"

using namespace RecordFields;

namespace {
constexpr const char *kRecord = "favorite";
}

const QStringList &MediaRef::jsonKeys()
{
    static const QStringList keys{
        QStringLiteral("id"),         QStringLiteral("kind"),   QStringLiteral("name"),
        QStringLiteral("imageUrl"),   QStringLiteral("categoryId"), QStringLiteral("rating"),
        QStringLiteral("directUrl"),  QStringLiteral("containerExtension"), QStringLiteral("headers"),
    };
    return keys;
}

QVariantMap MediaRef::toJson() const
{
    // The kind is stored as its number, which makes the values of ContentKind part of the stored
    // form: renumbering them would turn old favorites into another kind.
    QVariantMap map{
        {QStringLiteral("id"), id},
        {QStringLiteral("kind"), qint64(kind)},
        {QStringLiteral("name"), name},
        {QStringLiteral("imageUrl"), textOrNull(imageUrl)},
        {QStringLiteral("categoryId"), categoryId},
        {QStringLiteral("rating"), rating},
        {QStringLiteral("directUrl"), textOrNull(directUrl)},
        {QStringLiteral("containerExtension"), textOrNull(containerExtension)},
    };
    if (!headers.isEmpty())
        map.insert(QStringLiteral("headers"), headers.toMap());
    return map;
}

MediaRef MediaRef::fromJson(const QVariantMap &map)
{
    MediaRef r;
    r.id = requiredText(map, QStringLiteral("id"), kRecord);
    const qint64 kindIndex = requiredInteger(map, QStringLiteral("kind"), kRecord);
    const auto kind = ContentKinds::fromIndex(kindIndex);
    // The number comes from storage and may match no kind; dereferencing the empty optional below
    // would be undefined behaviour.
    if (!kind)
        throw RecordFormatException(
            QStringLiteral("Stored favorite record: field \"kind\" holds the unknown kind %1").arg(kindIndex));
    r.kind = *kind;
    r.name = requiredText(map, QStringLiteral("name"), kRecord);
    r.imageUrl = optionalText(map, QStringLiteral("imageUrl"), kRecord);
    // Category and rating are plain fields, so absence becomes an empty text and 0.0; the optional
    // fields stay none.
    r.categoryId = optionalText(map, QStringLiteral("categoryId"), kRecord).value_or(QString());
    r.rating = optionalNumber(map, QStringLiteral("rating"), kRecord).value_or(0.0);
    r.directUrl = optionalText(map, QStringLiteral("directUrl"), kRecord);
    r.containerExtension = optionalText(map, QStringLiteral("containerExtension"), kRecord);
    r.headers = StreamHeaders::fromMap(map.value(QStringLiteral("headers")).toMap());
    return r;
}
