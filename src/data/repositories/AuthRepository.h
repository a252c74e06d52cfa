#pragma once

#include "data/models/ActiveSource.h"
#include "data/models/Profile.h"
#include "data/services/M3uService.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ContentRepository;
class SecureStorageService;
class StorageService;
class XtreamService;

// Saved accounts: checks an account with its service before saving it, keeps the record in the
// local store and the password in the keyring, and turns the active account into the source the
// catalogue loads from. Holds no state of its own. Errors of the services (AppException kinds)
// and of the stores reach the caller unchanged; the writes of one operation run one after
// another and are not undone when a later one fails. Futures finish on this object's thread.
class AuthRepository : public QObject {
public:
    using IdGenerator = std::function<QString()>;

    // `newId` makes account ids; by default a random RFC 4122 version 4 UUID.
    AuthRepository(XtreamService &xtream, M3uService &m3u, StorageService &storage, SecureStorageService &secureStorage,
                   IdGenerator newId = {}, QObject *parent = nullptr);

    // Playlist checks then download through `content` (one place for playlist downloads and their
    // progress), and the checked playlist of an account that is or becomes active is handed to
    // it, so that the catalogue does not download the same playlist again.
    void setContentRepository(ContentRepository *content) { m_content = content; }

    // `userAgent`: the account's own (checked with Validators::userAgent; trimmed, none when
    // empty), used from the check against its service on.
    QFuture<Profile> addXtreamProfile(const QString &name, const QString &password, const QString &serverUrl,
                                      const QString &username, const QString &userAgent = {});
    QFuture<Profile> addM3uProfile(const std::optional<QString> &epgUrl, const QString &m3uUrl, const QString &name,
                                   const QString &userAgent = {});
    // Keep the id, createdAt, lastUsedAt and avatar colour; do not change the active account.
    QFuture<Profile> updateXtreamProfile(const Profile &existing, const QString &name, const QString &password,
                                         const QString &serverUrl, const QString &username,
                                         const QString &userAgent = {});
    QFuture<Profile> updateM3uProfile(const std::optional<QString> &epgUrl, const Profile &existing,
                                      const QString &m3uUrl, const QString &name, const QString &userAgent = {});
    QFuture<void> deleteProfile(const QString &id);
    // Stores the id as active even when no saved account has it.
    QFuture<void> switchProfile(const QString &id);
    // Names the account in use again (none: signed out) after a switch to another one failed.
    void keepActiveProfile(const std::optional<QString> &id);
    // Newest createdAt first.
    std::vector<Profile> savedProfiles() const;
    // None when signed out or when the active id names no saved account. The account's kept
    // catalogue starts being read meanwhile (ContentRepository::prefetchKept).
    QFuture<std::optional<ActiveSource>> restoreActiveSource();
    QFuture<ActiveSource> resolveSource(const Profile &profile);
    QFuture<void> signOutActiveProfile();

    // A random version 4 UUID: 36 characters, lower-case hexadecimal with hyphens.
    static QString randomUuid();
    // The server's "exp_date": a decimal count of seconds since 1970-01-01 00:00 UTC, as a local
    // date-time. None for no text, an empty text, anything that is not a decimal integer, and a
    // moment outside the years 1 to 9999 that the account store can hold.
    static std::optional<QDateTime> parseExpiry(const std::optional<QString> &text);
    // The trimmed name; the username when that is empty.
    static QString xtreamName(const QString &name, const QString &username);
    // The trimmed name; "My Playlist" when that is empty.
    static QString playlistName(const QString &name);

private:
    std::optional<QString> activeProfileId() const;
    // The parsed playlist at `m3uUrl`; fails when it has no entries.
    QFuture<M3uService::Playlist> checkPlaylist(const QString &m3uUrl, const std::optional<QString> &userAgent);
    void handOverPlaylist(const Profile &profile, const M3uService::Playlist &playlist);
    enum class MakeActive { No, Yes };
    void storeXtreamProfile(const std::shared_ptr<QPromise<Profile>> &promise, const Profile &profile,
                            const QString &password, MakeActive makeActive);

    XtreamService &m_xtream;
    M3uService &m_m3u;
    ContentRepository *m_content = nullptr;
    StorageService &m_storage;
    SecureStorageService &m_secureStorage;
    IdGenerator m_newId;
};
