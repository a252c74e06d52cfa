#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariantMap>

#include <optional>

enum class ProfileSourceType : int { Xtream = 0, M3u = 1 };

// A saved account. The password is not part of it: it lives in the secret store under `id`.
struct Profile {
    QString id;
    QString name;
    int sourceTypeIndex = 0;
    QString serverUrl;
    QString username;
    std::optional<QString> m3uUrl;
    std::optional<QString> epgUrl;
    QDateTime createdAt;
    std::optional<QDateTime> lastUsedAt;
    std::optional<QString> avatarColorHex;
    std::optional<QDateTime> expiresAt;
    // The account's own user agent for its requests and streams; stored only when set, so
    // records saved before it existed read as they are.
    std::optional<QString> userAgent;
    // Xtream: the panel's time zone from the last sign-in that named one (an IANA name), which
    // archive addresses are written in; stored only when known.
    std::optional<QString> panelTimeZone;

    ProfileSourceType sourceType() const
    {
        return sourceTypeIndex == 1 ? ProfileSourceType::M3u : ProfileSourceType::Xtream;
    }
    bool isXtream() const { return sourceType() == ProfileSourceType::Xtream; }

    Profile copyWithLastUsedAt(const QDateTime &moment) const;
    // The panel's zone; UTC when none is known.
    QTimeZone panelZone() const;
    // The trimmed name when this machine knows the zone; none otherwise.
    static std::optional<QString> knownTimeZone(const QString &ianaName);

    // The keys toJson always writes, in its order ("userAgent" and "panelTimeZone" follow when set).
    static const QStringList &jsonKeys();
    QVariantMap toJson() const;
    // Throws RecordFormatException when a required field is missing or of the wrong type.
    static Profile fromJson(const QVariantMap &map);

    bool operator==(const Profile &) const = default;
};
