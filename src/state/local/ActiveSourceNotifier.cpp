/*
 * Holds the source of the signed-in account as a load state that can carry its old value through
 * loading and failure. The constructor restores the last source; later operations feed their
 * results into setState(), which separates any change from a change of the source itself. Logins
 * and switches share signIn(): get the profile, refresh the profile list, resolve the source, then
 * finishSignIn(). The request methods wrap these operations for callers that cannot hold a future
 * and signal their end through operationFinished().
 */
#include "state/local/ActiveSourceNotifier.h"

#include "core/utils/Futures.h"
#include "data/repositories/AuthRepository.h"
#include "data/repositories/ContentRepository.h"
#include "state/core/ErrorText.h"
#include "state/local/ProfilesNotifier.h"
#include "state/core/RecordRoles.h"

#include <QPromise>

namespace {

// What the catalogue reads of the state: the source, or the error when nothing is kept.
bool sameInput(const ActiveSourceNotifier::State &a, const ActiveSourceNotifier::State &b)
{
    // An error beside a kept value does not count, because the value can still be used. Going from
    // a loaded source to loading with that same source is therefore the same input.
    const bool aErrorOnly = a.hasError() && !a.hasValue();
    const bool bErrorOnly = b.hasError() && !b.hasValue();
    if (aErrorOnly || bErrorOnly)
        return aErrorOnly == bErrorOnly && a.error() == b.error();
    if (!a.hasValue() || !b.hasValue())
        return a.hasValue() == b.hasValue();
    return a.value() == b.value();
}

// Turns empty text into no value, so the repository can tell a field left blank from one filled
// in.
std::optional<QString> optionalText(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

ActiveSourceNotifier::ActiveSourceNotifier(AuthRepository &auth, ContentRepository &content, ProfilesNotifier &profiles,
                                           JustSignedInNotifier &justSignedIn, QObject *parent)
    : QObject(parent), m_auth(auth), m_content(content), m_profiles(profiles), m_justSignedIn(justSignedIn)
{
    QFuture<Value> restored;
    // The call may throw before it returns a future. Turning that into a failed future lets the
    // one continuation below handle both cases.
    try {
        restored = m_auth.restoreActiveSource();
    } catch (...) {
        restored = Futures::failed<Value>(std::current_exception());
    }
    // Taking the future rather than its value makes the continuation run after a failure too;
    // takeResult() then throws inside the try.
    restored.then(this, [this](QFuture<Value> f) {
        try {
            setState(State::data(Futures::takeResult(f)), true);
        } catch (...) {
            setState(State::failure(std::current_exception(), m_state.valuePtr()));
        }
    });
}

// The pointer leads into m_state, so it must not be kept across a setState().
const ActiveSource *ActiveSourceNotifier::current() const
{
    // Nothing is returned in two cases: the state holds no value at all, or it holds an empty one,
    // which means signed out.
    if (!m_state.hasValue() || !m_state.value())
        return nullptr;
    return &*m_state.value();
}

QString ActiveSourceNotifier::error() const
{
    return m_state.hasError() ? errorText(m_state.error()) : QString();
}

QVariantMap ActiveSourceNotifier::profileMap() const
{
    return current() ? toVariantMap(current()->profile) : QVariantMap();
}

void ActiveSourceNotifier::setState(State next, bool restoredAtStart)
{
    // Compared before the move overwrites the old state. The members are then set before the
    // signals go out, so a slot that calls current() gets the new source.
    const bool inputChanged = !sameInput(m_state, next);
    m_state = std::move(next);
    m_restoredAtStart = restoredAtStart;
    Q_EMIT changed();
    // Starting a sign-in while a source is kept emits changed() but not this signal, so the guide
    // is not loaded again for nothing.
    if (inputChanged)
        Q_EMIT sourceChanged();
}

// The returned future finishes without an exception even when the sign-in fails. The failure is
// found in m_state, which is where switchTo() looks for it.
QFuture<void> ActiveSourceNotifier::signIn(std::function<QFuture<Profile>()> account)
{
    // Carries the old value along, so current() keeps answering with the account in use while the
    // new one loads.
    setState(State::loading(m_state.valuePtr()));
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<Profile> first;
    try {
        first = account();
    } catch (...) {
        first = Futures::failed<Profile>(std::current_exception());
    }
    first.then(this, [this, promise](QFuture<Profile> added) {
        Profile profile;
        try {
            profile = Futures::takeResult(added);
            // Done before the source is resolved, so the profile list is refreshed even if
            // resolving fails.
            m_profiles.refresh();
            m_auth.resolveSource(profile).then(this, [this, promise](QFuture<ActiveSource> resolved) {
                // This continuation runs later, outside the surrounding try, so it needs its own.
                try {
                    finishSignIn(nullptr, Futures::takeResult(resolved));
                } catch (...) {
                    finishSignIn(std::current_exception(), std::nullopt);
                }
                promise->finish();
            });
        } catch (...) {
            // Reached when the account step failed or when resolveSource() itself threw; the
            // promise must finish here too, or the caller would wait forever.
            finishSignIn(std::current_exception(), std::nullopt);
            promise->finish();
        }
    });
    return promise->future();
}

void ActiveSourceNotifier::finishSignIn(std::exception_ptr error, std::optional<ActiveSource> source)
{
    // A failure keeps the former value, so the account used before stays current.
    if (error)
        setState(State::failure(error, m_state.valuePtr()));
    else
        setState(State::data(Value(std::move(source))));
    // After a failure the kept value counts too, even none: only a state that never held a
    // value leaves the flag alone.
    if (m_state.hasValue())
        m_justSignedIn.setValue(true);
}

QFuture<void> ActiveSourceNotifier::loginXtream(const QString &name, const QString &password, const QString &serverUrl,
                                                const QString &username, const QString &userAgent)
{
    return signIn([=, this] { return m_auth.addXtreamProfile(name, password, serverUrl, username, userAgent); });
}

QFuture<void> ActiveSourceNotifier::loginM3u(const std::optional<QString> &epgUrl, const QString &m3uUrl,
                                             const QString &name, const QString &userAgent)
{
    return signIn([=, this] { return m_auth.addM3uProfile(epgUrl, m3uUrl, name, userAgent); });
}

QFuture<void> ActiveSourceNotifier::switchTo(const Profile &profile)
{
    // The store names the new account before its password is read. When that fails, the account
    // in use stays, on screen and in the store, so the next start does not open the failed one.
    const std::optional<QString> inUse =
        current() ? std::optional<QString>(current()->profile.id) : std::optional<QString>();
    return signIn([=, this] {
               // Copies the profile into the continuation, which may run after the caller's
               // reference is gone.
               return m_auth.switchProfile(profile.id).then(this, [profile](QFuture<void> switched) {
                   // The future is already finished, so this does not block; it rethrows a failed
                   // switch, which sends signIn() down its error path.
                   switched.waitForFinished();
                   return profile;
               });
           })
        .then(this, [this, inUse, id = profile.id] {
            // When a switch from A to B fails, A is still current and differs from B, so A is put
            // back in the store. If B was already in use, there is nothing to put back. With
            // nobody signed in, `inUse` is empty and is passed on as such.
            if (m_state.hasError() && (!current() || current()->profile.id != id))
                m_auth.keepActiveProfile(inUse);
        });
}

QFuture<void> ActiveSourceNotifier::updateXtreamProfile(const Profile &existing, const QString &name,
                                                        const QString &password, const QString &serverUrl,
                                                        const QString &username, const QString &userAgent)
{
    const QString id = existing.id;
    // The continuation returns a future of its own; unwrap() flattens the two, so the caller also
    // waits until the source is resolved.
    return m_auth.updateXtreamProfile(existing, name, password, serverUrl, username, userAgent)
        .then(this,
              [this, id](QFuture<Profile> updated) {
                  // A failed update throws here. Unlike in signIn(), the state stays as it was and
                  // the error travels in the returned future.
                  const Profile profile = Futures::takeResult(updated);
                  m_profiles.refresh();
                  // Asked after the update rather than before, so a switch made meanwhile counts.
                  // Editing an account that is not in use leaves the state alone.
                  if (!current() || current()->profile.id != id)
                      return Futures::readyVoid();
                  return m_auth.resolveSource(profile).then(this, [this](QFuture<ActiveSource> resolved) {
                      setState(State::data(Value(Futures::takeResult(resolved))));
                  });
              })
        .unwrap();
}

QFuture<void> ActiveSourceNotifier::updateM3uProfile(const std::optional<QString> &epgUrl, const Profile &existing,
                                                     const QString &m3uUrl, const QString &name,
                                                     const QString &userAgent)
{
    const QString id = existing.id;
    return m_auth.updateM3uProfile(epgUrl, existing, m3uUrl, name, userAgent)
        .then(this,
              [this, id](QFuture<Profile> updated) {
                  const Profile profile = Futures::takeResult(updated);
                  // Must come before setState(), whose sourceChanged() can make listeners read the
                  // content again. It also runs for an account not in use, whose cache would
                  // otherwise outlive the edit.
                  m_content.invalidateM3uCache(id);
                  m_profiles.refresh();
                  if (!current() || current()->profile.id != id)
                      return Futures::readyVoid();
                  return m_auth.resolveSource(profile).then(this, [this](QFuture<ActiveSource> resolved) {
                      setState(State::data(Value(Futures::takeResult(resolved))));
                  });
              })
        .unwrap();
}

QFuture<void> ActiveSourceNotifier::deleteProfile(const Profile &profile)
{
    // Settled before the deletion starts, so the continuation does not need the caller's profile
    // any more.
    const bool wasActive = current() && current()->profile.id == profile.id;
    return m_auth.deleteProfile(profile.id).then(this, [this, wasActive](QFuture<void> deleted) {
        // Rethrows a failed deletion, which skips the steps below: the account then stays signed
        // in.
        deleted.waitForFinished();
        m_profiles.refresh();
        if (wasActive)
            setState(State::data(Value()));
    });
}

QFuture<void> ActiveSourceNotifier::signOut()
{
    return m_auth.signOutActiveProfile().then(this, [this](QFuture<void> done) {
        done.waitForFinished();
        // An empty Value is a loaded state that says signed out, which differs from a state
        // without a value.
        setState(State::data(Value()));
    });
}

std::optional<Profile> ActiveSourceNotifier::savedProfile(const QString &id) const
{
    // Returns a copy, so callers do not depend on a pointer obtained from m_profiles while their
    // operation runs.
    if (const Profile *p = m_profiles.find(id))
        return *p;
    return std::nullopt;
}

void ActiveSourceNotifier::report(const QString &operation, QFuture<void> future)
{
    // Runs after success and failure alike; waitForFinished() raises a stored exception inside
    // attempt().
    future.then(this, [this, operation](QFuture<void> done) {
        Q_EMIT operationFinished(operation, attempt([&] { done.waitForFinished(); }));
    });
}

void ActiveSourceNotifier::requestLoginXtream(const QString &name, const QString &password, const QString &serverUrl,
                                              const QString &username, const QString &userAgent)
{
    report(QStringLiteral("login"), loginXtream(name, password, serverUrl, username, userAgent));
}

void ActiveSourceNotifier::requestLoginM3u(const QString &epgUrl, const QString &m3uUrl, const QString &name,
                                           const QString &userAgent)
{
    // An address of only spaces trims to empty and is passed on as no address.
    report(QStringLiteral("login"), loginM3u(optionalText(epgUrl.trimmed()), m3uUrl, name, userAgent));
}

void ActiveSourceNotifier::requestSwitchTo(const QString &profileId)
{
    // An unknown id starts nothing and emits no operationFinished(), so a caller must not wait for
    // it. The update and delete requests below behave the same way.
    if (const auto profile = savedProfile(profileId))
        report(QStringLiteral("switch"), switchTo(*profile));
}

void ActiveSourceNotifier::requestUpdateXtream(const QString &profileId, const QString &name, const QString &password,
                                               const QString &serverUrl, const QString &username,
                                               const QString &userAgent)
{
    if (const auto profile = savedProfile(profileId))
        report(QStringLiteral("update"), updateXtreamProfile(*profile, name, password, serverUrl, username, userAgent));
}

void ActiveSourceNotifier::requestUpdateM3u(const QString &profileId, const QString &epgUrl, const QString &m3uUrl,
                                            const QString &name, const QString &userAgent)
{
    if (const auto profile = savedProfile(profileId))
        report(QStringLiteral("update"),
               updateM3uProfile(optionalText(epgUrl.trimmed()), *profile, m3uUrl, name, userAgent));
}

void ActiveSourceNotifier::requestDelete(const QString &profileId)
{
    if (const auto profile = savedProfile(profileId))
        report(QStringLiteral("delete"), deleteProfile(*profile));
}

void ActiveSourceNotifier::requestSignOut()
{
    report(QStringLiteral("signOut"), signOut());
}
