/*
 * Stores an account as a map and reads it back, and settles which time zone its panel uses.
 * Reading is strict about the id, name, source type and creation time, which have to be present,
 * but lenient about the user agent and time zone, which are dropped when unusable so that the
 * account still loads. Zone names read from storage pass through knownTimeZone, and panelZone
 * turns the kept name into a zone.
 */
#include "data/models/Profile.h"

#include "core/utils/IsoDateTime.h"
#include "core/utils/Validators.h"
#include "data/models/RecordFields.h"

#include <QTimeZone>

using namespace RecordFields;

namespace {
constexpr const char *kRecord = "account";
}

// Returns the trimmed name when this machine's time zone data has it, so " Europe/Paris " is kept
// as "Europe/Paris"; an empty or unknown name gives none.
std::optional<QString> Profile::knownTimeZone(const QString &ianaName)
{
    const QString name = ianaName.trimmed();
    if (name.isEmpty() || !QTimeZone::isTimeZoneIdAvailable(name.toUtf8()))
        return std::nullopt;
    return name;
}

QTimeZone Profile::panelZone() const
{
    if (panelTimeZone) {
        const QTimeZone zone(panelTimeZone->toUtf8());
        // Checked again here, since the name can have been set without knownTimeZone; callers get
        // a valid zone in either case, UTC at worst.
        if (zone.isValid())
            return zone;
    }
    return QTimeZone::utc();
}

Profile Profile::copyWithLastUsedAt(const QDateTime &moment) const
{
    // The change is made on a copy, so the profile it is called on keeps its old time.
    Profile copy = *this;
    copy.lastUsedAt = moment;
    return copy;
}

const QStringList &Profile::jsonKeys()
{
    static const QStringList keys{
        QStringLiteral("id"),        QStringLiteral("name"),       QStringLiteral("sourceTypeIndex"),
        QStringLiteral("serverUrl"), QStringLiteral("username"),   QStringLiteral("m3uUrl"),
        QStringLiteral("epgUrl"),    QStringLiteral("createdAt"),  QStringLiteral("lastUsedAt"),
        QStringLiteral("avatarColorHex"), QStringLiteral("expiresAt"),
    };
    return keys;
}

QVariantMap Profile::toJson() const
{
    QVariantMap map{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("sourceTypeIndex"), qint64(sourceTypeIndex)},
        {QStringLiteral("serverUrl"), serverUrl},
        {QStringLiteral("username"), username},
        {QStringLiteral("m3uUrl"), textOrNull(m3uUrl)},
        {QStringLiteral("epgUrl"), textOrNull(epgUrl)},
        {QStringLiteral("createdAt"), IsoDateTime::toLocalText(createdAt)},
        {QStringLiteral("lastUsedAt"), dateTimeOrNull(lastUsedAt)},
        {QStringLiteral("avatarColorHex"), textOrNull(avatarColorHex)},
        {QStringLiteral("expiresAt"), dateTimeOrNull(expiresAt)},
    };
    // These two keys are left out when unset, unlike the optional fields above, which are written
    // as null.
    if (userAgent)
        map.insert(QStringLiteral("userAgent"), *userAgent);
    if (panelTimeZone)
        map.insert(QStringLiteral("panelTimeZone"), *panelTimeZone);
    return map;
}

Profile Profile::fromJson(const QVariantMap &map)
{
    Profile p;
    p.id = requiredText(map, QStringLiteral("id"), kRecord);
    p.name = requiredText(map, QStringLiteral("name"), kRecord);
    // The index is kept as a bare number and, unlike the kind in other records, is not matched
    // against known values here.
    p.sourceTypeIndex = int(requiredInteger(map, QStringLiteral("sourceTypeIndex"), kRecord));
    // Server and user name are plain texts, so absence becomes an empty text, while the two
    // addresses below stay none.
    p.serverUrl = optionalText(map, QStringLiteral("serverUrl"), kRecord).value_or(QString());
    p.username = optionalText(map, QStringLiteral("username"), kRecord).value_or(QString());
    p.m3uUrl = optionalText(map, QStringLiteral("m3uUrl"), kRecord);
    p.epgUrl = optionalText(map, QStringLiteral("epgUrl"), kRecord);
    p.createdAt = requiredDateTime(map, QStringLiteral("createdAt"), kRecord);
    p.lastUsedAt = optionalDateTime(map, QStringLiteral("lastUsedAt"), kRecord);
    p.avatarColorHex = optionalText(map, QStringLiteral("avatarColorHex"), kRecord);
    p.expiresAt = optionalDateTime(map, QStringLiteral("expiresAt"), kRecord);
    // Goes into request headers: a stored text that is not a valid user agent (an edited file,
    // a hostile backup) is not used.
    if (const QVariant agent = map.value(QStringLiteral("userAgent")); agent.typeId() == QMetaType::QString)
        p.userAgent = Validators::acceptedUserAgent(agent.toString());
    // A zone this machine does not know reads as none (archive times then in UTC).
    if (const QVariant zone = map.value(QStringLiteral("panelTimeZone")); zone.typeId() == QMetaType::QString)
        p.panelTimeZone = knownTimeZone(zone.toString());
    // Reached only when no required field threw, so a partly filled profile is never returned.
    return p;
}
