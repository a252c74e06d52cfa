/*
 * Adds, edits, deletes, switches and restores accounts, joining the account store, the keyring,
 * the sign-in service and the playlist download. The asynchronous operations start a promise,
 * return its future and finish it from a Futures::whenFinished callback, and a failing step
 * reaches the caller through that future. Adding and editing check the details first, by signing
 * in or by downloading the playlist, and write only afterwards, so a failed check leaves the
 * stored accounts as they were. The active account is stored as an id apart from the account list,
 * so the id may match no saved account.
 */
#include "data/repositories/AuthRepository.h"

#include "core/network/AppException.h"
#include "core/utils/Futures.h"
#include "core/utils/Validators.h"
#include "data/repositories/ContentRepository.h"
#include "data/services/M3uService.h"
#include "data/services/SecureStorageService.h"
#include "data/services/StorageService.h"
#include "data/services/XtreamService.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>

#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

// QPromise can only be moved, so it is shared between the method that returns its future and the
// callback that finishes it. It is started here so that the future counts as running until then.
template <typename T>
std::shared_ptr<QPromise<T>> startedPromise()
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

// Fails the promise with the exception being handled.
template <typename T>
void failWithCurrent(QPromise<T> &promise)
{
    // Works only inside a catch block, as current_exception is null elsewhere. The promise is
    // finished afterwards, so callers return right after this and add no result.
    promise.setException(std::current_exception());
    promise.finish();
}

// A synchronous body as a finished future: its result, or the exception it threw.
template <typename Body>
QFuture<void> runNow(Body body)
{
    // The body has run to its end before this returns, which is why switchProfile may capture its
    // argument by reference.
    auto promise = startedPromise<void>();
    try {
        body();
        promise->finish();
    } catch (...) {
        failWithCurrent(*promise);
    }
    return promise->future();
}

// Blank text counts as none, so an address field left with only spaces is stored as not set.
std::optional<QString> trimmedOrNone(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

// An empty newId selects randomUuid; passing a generator gives the caller control over the ids of
// new accounts.
AuthRepository::AuthRepository(XtreamService &xtream, M3uService &m3u, StorageService &storage,
                               SecureStorageService &secureStorage, IdGenerator newId, QObject *parent)
    : QObject(parent), m_xtream(xtream), m_m3u(m3u), m_storage(storage), m_secureStorage(secureStorage),
      m_newId(newId ? std::move(newId) : IdGenerator(&AuthRepository::randomUuid))
{
}

QString AuthRepository::randomUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// Reads an expiry sent as seconds since the epoch, for example "1700000000" for 14 November 2023,
// 22:13:20 UTC. Absent, non-numeric or out-of-range text gives none instead of an error, so an odd
// expiry does not stop an account from being saved.
std::optional<QDateTime> AuthRepository::parseExpiry(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text->trimmed();
    // The pattern settles the form before any conversion: "+5" passes, while "1.7e9", "2024-01-01"
    // and empty text do not.
    if (!decimal.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 seconds = trimmed.toLongLong(&ok);
    // Years 1 to 9999 (the range the account store writes) lie well inside +-2^38 seconds.
    if (!ok || seconds > (qint64(1) << 38) || seconds < -(qint64(1) << 38))
        return std::nullopt;
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).toLocalTime();
    // The year is tested after the change to local time, since that change can carry a moment at
    // either edge into another year.
    if (!moment.isValid() || moment.date().year() < 1 || moment.date().year() > 9999)
        return std::nullopt;
    return moment;
}

QString AuthRepository::xtreamName(const QString &name, const QString &username)
{
    const QString trimmed = name.trimmed();
    // The fallback is the user name exactly as given, without trimming.
    return trimmed.isEmpty() ? username : trimmed;
}

QString AuthRepository::playlistName(const QString &name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("My Playlist") : trimmed;
}

std::optional<QString> AuthRepository::activeProfileId() const
{
    // Only the wrong-type exception is turned into none; other failures of the store go on to the
    // caller.
    try {
        return m_storage.getActiveProfileId();
    } catch (const SettingTypeException &) {
        // A value of another type (only a hand-edited backup can put one there) names no
        // account: the user is signed out rather than stuck on an error.
        return std::nullopt;
    }
}

// Downloads the playlist and passes it on only when it holds at least one entry. A null or empty
// one fails with ParseException, so addM3uProfile and updateM3uProfile never save an account whose
// playlist has nothing in it.
QFuture<M3uService::Playlist> AuthRepository::checkPlaylist(const QString &m3uUrl,
                                                            const std::optional<QString> &userAgent)
{
    using Playlist = M3uService::Playlist;
    auto promise = startedPromise<Playlist>();
    QFuture<Playlist> fetched;
    // The call can also throw before it returns a future. Catching that here gives callers a
    // single place to look for failures, the returned future.
    try {
        const QString agent = userAgent.value_or(QString());
        // m_content is optional; without it the service downloads the playlist directly.
        fetched = m_content ? m_content->fetchPlaylist(m3uUrl, QString(), agent) : m_m3u.fetchPlaylist(m3uUrl, {}, agent);
    } catch (...) {
        failWithCurrent(*promise);
        return promise->future();
    }
    Futures::whenFinished(fetched, this, [promise](QFuture<Playlist> finished) {
        try {
            const Playlist playlist = finished.result(); // rethrows the download's or the parser's failure
            if (!playlist || playlist->empty())
                throw ParseException(AppMessages::emptyPlaylist());
            promise->addResult(playlist);
        } catch (...) {
            return failWithCurrent(*promise);
        }
        promise->finish();
    });
    return promise->future();
}

// Only for the account in use: a playlist kept for any other would be stale by the time it is used.
void AuthRepository::handOverPlaylist(const Profile &profile, const M3uService::Playlist &playlist)
{
    if (m_content && profile.m3uUrl)
        m_content->adoptCheckedPlaylist(profile.id, *profile.m3uUrl, playlist);
}

// The password goes to the keyring first; only then is the account stored (and, for a new one,
// made active), so a stored account never lacks its password.
void AuthRepository::storeXtreamProfile(const std::shared_ptr<QPromise<Profile>> &promise, const Profile &profile,
                                        const QString &password, MakeActive makeActive)
{
    Futures::whenFinished(m_secureStorage.savePassword(profile.id, password), this,
                          [this, promise, profile, makeActive](QFuture<void> saved) {
                              try {
                                  // The future is already finished, so this does not block. It is
                                  // here to rethrow a failed keyring write, which skips the store
                                  // calls below.
                                  saved.waitForFinished();
                                  // Stored before it is made active, so the active id does not
                                  // name an account that failed to save.
                                  m_storage.saveProfile(profile);
                                  if (makeActive == MakeActive::Yes)
                                      m_storage.setActiveProfileId(profile.id);
                              } catch (...) {
                                  return failWithCurrent(*promise);
                              }
                              promise->addResult(profile);
                              promise->finish();
                          });
}

// Signs in with the given details and builds the account from the reply once that succeeds. The
// normalized address and the accepted user agent are the ones used for the sign-in, so the account
// is saved with exactly what was checked.
QFuture<Profile> AuthRepository::addXtreamProfile(const QString &name, const QString &password,
                                                  const QString &serverUrl, const QString &username,
                                                  const QString &userAgent)
{
    auto promise = startedPromise<Profile>();
    const QString url = Validators::normalizeServerUrl(serverUrl);
    const std::optional<QString> agent = Validators::acceptedUserAgent(userAgent);
    QFuture<XtreamAuthInfo> auth;
    try {
        auth = m_xtream.authenticate(url, username, password, agent.value_or(QString()));
    } catch (...) {
        failWithCurrent(*promise);
        return promise->future();
    }
    Futures::whenFinished(auth, this, [this, promise, name, password, url, username, agent](QFuture<XtreamAuthInfo> finished) {
        Profile profile;
        try {
            // result() rethrows a failed sign-in, so no id is made and nothing is stored for it.
            const XtreamAuthInfo info = finished.result();
            // The id must exist before storeXtreamProfile runs, because the keyring files the
            // password under it.
            profile.id = m_newId();
            profile.name = xtreamName(name, username);
            profile.sourceTypeIndex = int(ProfileSourceType::Xtream);
            profile.serverUrl = url;
            profile.username = username;
            profile.createdAt = QDateTime::currentDateTime();
            profile.lastUsedAt = QDateTime::currentDateTime();
            profile.expiresAt = parseExpiry(info.expDate);
            // A zone this machine does not know becomes none, and panelZone then answers UTC.
            profile.panelTimeZone = info.timezone ? Profile::knownTimeZone(*info.timezone) : std::nullopt;
            profile.userAgent = agent;
        } catch (...) {
            return failWithCurrent(*promise);
        }
        // Outside the try block because storeXtreamProfile takes over the promise and finishes it
        // on success and failure alike.
        storeXtreamProfile(promise, profile, password, MakeActive::Yes);
    });
    return promise->future();
}

// Playlist accounts have no password, so once checkPlaylist succeeds the whole account is built
// and stored in one callback, without a keyring step.
QFuture<Profile> AuthRepository::addM3uProfile(const std::optional<QString> &epgUrl, const QString &m3uUrl,
                                               const QString &name, const QString &userAgent)
{
    auto promise = startedPromise<Profile>();
    const std::optional<QString> agent = Validators::acceptedUserAgent(userAgent);
    Futures::whenFinished(checkPlaylist(m3uUrl, agent), this,
                          [this, promise, epgUrl, m3uUrl, name, agent](QFuture<M3uService::Playlist> checked) {
        Profile profile;
        try {
            // Rethrows the failure from checkPlaylist, including the one for an empty playlist,
            // before anything is written.
            const M3uService::Playlist playlist = checked.result();
            profile.id = m_newId();
            profile.name = playlistName(name);
            profile.sourceTypeIndex = int(ProfileSourceType::M3u);
            profile.m3uUrl = m3uUrl.trimmed();
            profile.epgUrl = trimmedOrNone(epgUrl);
            profile.createdAt = QDateTime::currentDateTime();
            profile.lastUsedAt = QDateTime::currentDateTime();
            profile.userAgent = agent;
            m_storage.saveProfile(profile);
            m_storage.setActiveProfileId(profile.id);
            // Comes after the account is made active, since only the account in use may receive
            // the playlist. The download made for the check then serves as its first load.
            handOverPlaylist(profile, playlist);
        } catch (...) {
            return failWithCurrent(*promise);
        }
        promise->addResult(profile);
        promise->finish();
    });
    return promise->future();
}

// Signs in again with the new details and rebuilds the account under its old id. A fresh Profile
// is filled field by field, so a field added to Profile later is lost on every edit unless it is
// copied from the existing account or set anew here and in updateM3uProfile.
QFuture<Profile> AuthRepository::updateXtreamProfile(const Profile &existing, const QString &name,
                                                     const QString &password, const QString &serverUrl,
                                                     const QString &username, const QString &userAgent)
{
    auto promise = startedPromise<Profile>();
    const QString url = Validators::normalizeServerUrl(serverUrl);
    const std::optional<QString> agent = Validators::acceptedUserAgent(userAgent);
    QFuture<XtreamAuthInfo> auth;
    try {
        auth = m_xtream.authenticate(url, username, password, agent.value_or(QString()));
    } catch (...) {
        failWithCurrent(*promise);
        return promise->future();
    }
    Futures::whenFinished(auth, this, [this, promise, existing, name, password, url, username, agent](QFuture<XtreamAuthInfo> finished) {
        Profile profile;
        try {
            const XtreamAuthInfo info = finished.result();
            // Keeping the id keeps the link to the keyring entry and to the active id.
            profile.id = existing.id;
            profile.name = xtreamName(name, username);
            profile.sourceTypeIndex = int(ProfileSourceType::Xtream);
            profile.serverUrl = url;
            profile.username = username;
            // These three do not come from the form or the reply, so they are carried over. An
            // edit does not count as a use, hence the old lastUsedAt.
            profile.createdAt = existing.createdAt;
            profile.lastUsedAt = existing.lastUsedAt;
            profile.avatarColorHex = existing.avatarColorHex;
            profile.expiresAt = parseExpiry(info.expDate);
            profile.panelTimeZone = info.timezone ? Profile::knownTimeZone(*info.timezone) : std::nullopt;
            profile.userAgent = agent;
        } catch (...) {
            return failWithCurrent(*promise);
        }
        // Editing does not change which account is active; if this one was, its unchanged id keeps
        // it so.
        storeXtreamProfile(promise, profile, password, MakeActive::No);
    });
    return promise->future();
}

// The playlist is downloaded and checked again on every edit, even when only the name changed, so
// an edit fails while the playlist cannot be fetched.
QFuture<Profile> AuthRepository::updateM3uProfile(const std::optional<QString> &epgUrl, const Profile &existing,
                                                  const QString &m3uUrl, const QString &name,
                                                  const QString &userAgent)
{
    auto promise = startedPromise<Profile>();
    const std::optional<QString> agent = Validators::acceptedUserAgent(userAgent);
    Futures::whenFinished(checkPlaylist(m3uUrl, agent), this,
                          [this, promise, epgUrl, existing, m3uUrl, name, agent](QFuture<M3uService::Playlist> checked) {
        Profile profile;
        try {
            const M3uService::Playlist playlist = checked.result();
            profile.id = existing.id;
            profile.name = playlistName(name);
            profile.sourceTypeIndex = int(ProfileSourceType::M3u);
            profile.m3uUrl = m3uUrl.trimmed();
            profile.epgUrl = trimmedOrNone(epgUrl);
            profile.createdAt = existing.createdAt;
            profile.lastUsedAt = existing.lastUsedAt;
            profile.avatarColorHex = existing.avatarColorHex;
            profile.userAgent = agent;
            m_storage.saveProfile(profile);
            // An edit can concern an account that is not in use, so this is asked here, whereas
            // addM3uProfile has just made its account active. When nobody is signed in the empty
            // optional equals no id.
            if (activeProfileId() == profile.id)
                handOverPlaylist(profile, playlist);
        } catch (...) {
            return failWithCurrent(*promise);
        }
        promise->addResult(profile);
        promise->finish();
    });
    return promise->future();
}

// Removes the password, the account, the active id if it was this one, and the kept catalogue, in
// that order.
QFuture<void> AuthRepository::deleteProfile(const QString &id)
{
    auto promise = startedPromise<void>();
    Futures::whenFinished(m_secureStorage.deletePassword(id), this, [this, promise, id](QFuture<void> deleted) {
        try {
            // Rethrows a keyring failure before the store is touched, so the account is still
            // listed and the deletion can be tried again.
            deleted.waitForFinished();
            m_storage.deleteProfile(id);
            // Deleting an account that is not in use leaves the current one signed in.
            if (activeProfileId() == id)
                m_storage.setActiveProfileId(std::nullopt);
            if (m_content)
                m_content->removeKeptCatalogue(id);
        } catch (...) {
            return failWithCurrent(*promise);
        }
        promise->finish();
    });
    return promise->future();
}

// Makes the account active and then stamps it as just used. Both happen before the method returns,
// so the future is already finished and carries any failure of the store.
QFuture<void> AuthRepository::switchProfile(const QString &id)
{
    return runNow([this, &id]() {
        m_storage.setActiveProfileId(id);
        for (const Profile &profile : m_storage.getProfiles()) {
            if (profile.id == id) {
                m_storage.saveProfile(profile.copyWithLastUsedAt(QDateTime::currentDateTime()));
                break;
            }
        }
    });
}

// Sets the active id without changing lastUsedAt, unlike switchProfile, and none clears it. There
// is no future here, so a failure of the store is thrown straight at the caller.
void AuthRepository::keepActiveProfile(const std::optional<QString> &id)
{
    m_storage.setActiveProfileId(id);
}

std::vector<Profile> AuthRepository::savedProfiles() const
{
    return m_storage.getProfiles();
}

// Turns the stored active id into an account with its password. Having no id, or one that matches
// no saved account, is an ordinary result of none; a failing store or keyring fails the future.
QFuture<std::optional<ActiveSource>> AuthRepository::restoreActiveSource()
{
    auto promise = startedPromise<std::optional<ActiveSource>>();
    std::optional<Profile> active;
    try {
        if (const std::optional<QString> id = activeProfileId()) {
            for (const Profile &profile : m_storage.getProfiles()) {
                if (profile.id == *id) {
                    active = profile;
                    break;
                }
            }
        }
    } catch (...) {
        failWithCurrent(*promise);
        return promise->future();
    }
    if (!active) {
        promise->addResult(std::nullopt);
        promise->finish();
        return promise->future();
    }
    // The kept catalogue needs no password: it is read while the keyring answers.
    if (m_content)
        m_content->prefetchKept(*active);
    // resolveSource yields a plain ActiveSource; the callback wraps it in an optional so that none
    // stays reserved for "no active account".
    Futures::whenFinished(resolveSource(*active), this, [promise](QFuture<ActiveSource> resolved) {
        try {
            promise->addResult(std::optional<ActiveSource>(resolved.result()));
        } catch (...) {
            return failWithCurrent(*promise);
        }
        promise->finish();
    });
    return promise->future();
}

// Pairs an account with its password. A playlist account is answered at once with none and the
// keyring is not asked.
QFuture<ActiveSource> AuthRepository::resolveSource(const Profile &profile)
{
    auto promise = startedPromise<ActiveSource>();
    if (!profile.isXtream()) {
        promise->addResult(ActiveSource{profile, std::nullopt});
        promise->finish();
        return promise->future();
    }
    Futures::whenFinished(m_secureStorage.getPassword(profile.id), this, [promise, profile](QFuture<std::optional<QString>> read) {
        try {
            // A read that yields no password still succeeds, so users of ActiveSource must expect
            // an Xtream account without one. Only a failed read fails the future.
            promise->addResult(ActiveSource{profile, read.result()});
        } catch (...) {
            return failWithCurrent(*promise);
        }
        promise->finish();
    });
    return promise->future();
}

QFuture<void> AuthRepository::signOutActiveProfile()
{
    // Clears only the active id. The account and its password stay stored, so switchProfile can
    // return to it without a new sign-in form.
    return runNow([this]() { m_storage.setActiveProfileId(std::nullopt); });
}
