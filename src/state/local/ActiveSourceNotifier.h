#pragma once

#include "data/models/ActiveSource.h"
#include "state/core/LoadState.h"

#include <QFuture>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <optional>

class AuthRepository;
class ContentRepository;
class JustSignedInNotifier;
class ProfilesNotifier;

// The account the catalogue loads from, with its password: the root of all catalogue state.
// Its value is an ActiveSource or none (signed out); loading and error keep the previous value.
class ActiveSourceNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY changed)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QVariantMap profile READ profileMap NOTIFY changed)
    Q_PROPERTY(bool isXtream READ isXtream NOTIFY changed)
    Q_PROPERTY(bool isM3u READ isM3u NOTIFY changed)

public:
    using Value = std::optional<ActiveSource>;
    using State = LoadState<Value>;

    // Starts restoring the saved active account at once.
    ActiveSourceNotifier(AuthRepository &auth, ContentRepository &content, ProfilesNotifier &profiles,
                         JustSignedInNotifier &justSignedIn, QObject *parent = nullptr);

    const State &state() const { return m_state; }
    // The active source, or null when signed out or while nothing has been restored yet.
    const ActiveSource *current() const;

    bool loading() const { return m_state.isLoading(); }
    bool hasValue() const { return m_state.hasValue(); }
    bool signedIn() const { return current() != nullptr; }
    QString error() const;
    QVariantMap profileMap() const;
    bool isXtream() const { return current() && current()->isXtream(); }
    bool isM3u() const { return current() && current()->isM3u(); }
    // Whether the source is the saved account restored at start, with nothing done to it since
    // (no sign-in, switch or edit): its catalogue may be shown from what was kept of it.
    bool restoredAtStart() const { return m_restoredAtStart; }

    // Sign-in and switch never fail towards the caller: their errors become the error state.
    // `userAgent` (each account operation's last argument): the account's own, empty for none.
    QFuture<void> loginXtream(const QString &name, const QString &password, const QString &serverUrl,
                              const QString &username, const QString &userAgent = {});
    QFuture<void> loginM3u(const std::optional<QString> &epgUrl, const QString &m3uUrl, const QString &name,
                           const QString &userAgent = {});
    QFuture<void> switchTo(const Profile &profile);
    // Updates, delete and sign-out let their errors reach the caller and leave the state as it was.
    QFuture<void> updateXtreamProfile(const Profile &existing, const QString &name, const QString &password,
                                      const QString &serverUrl, const QString &username,
                                      const QString &userAgent = {});
    QFuture<void> updateM3uProfile(const std::optional<QString> &epgUrl, const Profile &existing,
                                   const QString &m3uUrl, const QString &name, const QString &userAgent = {});
    QFuture<void> deleteProfile(const Profile &profile);
    QFuture<void> signOut();

    // QML forms. Each reports through `operationFinished` with the error text (empty on success).
    Q_INVOKABLE void requestLoginXtream(const QString &name, const QString &password, const QString &serverUrl,
                                        const QString &username, const QString &userAgent = {});
    Q_INVOKABLE void requestLoginM3u(const QString &epgUrl, const QString &m3uUrl, const QString &name,
                                     const QString &userAgent = {});
    Q_INVOKABLE void requestSwitchTo(const QString &profileId);
    Q_INVOKABLE void requestUpdateXtream(const QString &profileId, const QString &name, const QString &password,
                                         const QString &serverUrl, const QString &username,
                                         const QString &userAgent = {});
    Q_INVOKABLE void requestUpdateM3u(const QString &profileId, const QString &epgUrl, const QString &m3uUrl,
                                      const QString &name, const QString &userAgent = {});
    Q_INVOKABLE void requestDelete(const QString &profileId);
    Q_INVOKABLE void requestSignOut();

Q_SIGNALS:
    void changed();
    // The source the catalogue loads from changed (another account, none, an edited account, or
    // an error with nothing kept): every catalogue state recomputes.
    void sourceChanged();
    void operationFinished(const QString &operation, const QString &error);

private:
    QFuture<void> signIn(std::function<QFuture<Profile>()> account);
    void finishSignIn(std::exception_ptr error, std::optional<ActiveSource> source);
    void setState(State next, bool restoredAtStart = false);
    void report(const QString &operation, QFuture<void> future);
    std::optional<Profile> savedProfile(const QString &id) const;

    AuthRepository &m_auth;
    ContentRepository &m_content;
    ProfilesNotifier &m_profiles;
    JustSignedInNotifier &m_justSignedIn;
    State m_state;
    bool m_restoredAtStart = false;
};
