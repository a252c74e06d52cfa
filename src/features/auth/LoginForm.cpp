/*
 * Turns calls from the login screen into plain texts and signals, so that a failure reaches QML as
 * something it can show. The field checks and failure texts are answered at once, with an empty
 * string meaning there is nothing to show. Loading a password and saving an edit go through the
 * container's repository or notifier and answer later by signal. A missing container, an unknown
 * account or a throw before the future exists ends in that same signal, so the screen needs one
 * handler per operation.
 */
#include "features/auth/LoginForm.h"

#include "app/AppContainer.h"
#include "app/QmlContainer.h"
#include "core/utils/Futures.h"
#include "core/utils/Validators.h"
#include "data/repositories/AuthRepository.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/core/ErrorText.h"
#include "state/local/ProfilesNotifier.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace {

// Blank input becomes no value: "  " gives nullopt, " a " gives "a".
std::optional<QString> optionalText(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

LoginForm::LoginForm(QObject *parent) : QObject(parent) {}

QString LoginForm::exampleServerUrl()
{
    return Validators::exampleServerUrl;
}

QString LoginForm::examplePlaylistUrl()
{
    return Validators::examplePlaylistUrl;
}

// The validator answers with no value when the input passes; value_or turns that into the empty
// text QML expects.
QString LoginForm::requiredField(const QString &value, const QString &label)
{
    return Validators::requiredField(value, label).value_or(QString());
}

QString LoginForm::serverUrl(const QString &value)
{
    return Validators::serverUrl(value).value_or(QString());
}

QString LoginForm::m3uUrl(const QString &value)
{
    return Validators::m3uUrl(value).value_or(QString());
}

QString LoginForm::userAgent(const QString &value)
{
    return Validators::userAgent(value).value_or(QString());
}

QString LoginForm::signInFailureText(const std::exception_ptr &error)
{
    return signInErrorText(error);
}

QString LoginForm::saveFailureText(const std::exception_ptr &error)
{
    return appErrorText(error, QStringLiteral("Couldn't save changes. Please try again."));
}

AppContainer *LoginForm::container() const
{
    return qmlContainer(this);
}

// Without a container the answer is empty, just as when the active source holds no error.
QString LoginForm::signInFailureMessage() const
{
    AppContainer *app = container();
    if (!app)
        return {};
    const auto &state = app->activeSource().state();
    return state.hasError() ? signInFailureText(state.error()) : QString();
}

void LoginForm::loadPassword(const QString &profileId)
{
    AppContainer *app = container();
    const Profile *profile = app ? app->profiles().find(profileId) : nullptr;
    // Early exits emit too, so a screen waiting for the reply gets one. The profile id goes back
    // with it, which lets the screen match the reply to the account it asked about.
    if (!profile || !profile->isXtream()) {
        Q_EMIT passwordLoaded(profileId, QString());
        return;
    }
    QFuture<ActiveSource> resolved;
    // resolveSource() can throw before it hands back a future; that case gets the same empty reply
    // as a future that fails later.
    try {
        resolved = app->authRepository().resolveSource(*profile);
    } catch (...) {
        Q_EMIT passwordLoaded(profileId, QString());
        return;
    }
    // The reply is dropped once the screen has closed. A watcher owned by this object is used
    // rather than then(this, ...), whose hand-over from the finishing thread can race with the
    // screen's destruction.
    Futures::whenFinished(resolved, this, [this, profileId](QFuture<ActiveSource> done) {
        QString password;
        try {
            password = Futures::takeResult(done).password.value_or(QString());
        } catch (...) {
            // A keyring that cannot be read leaves the field empty for the user to fill in.
        }
        Q_EMIT passwordLoaded(profileId, password);
    });
}

void LoginForm::saveXtream(const QString &profileId, const QString &name, const QString &password,
                           const QString &serverUrl, const QString &username, const QString &userAgent)
{
    AppContainer *app = container();
    const Profile *profile = app ? app->profiles().find(profileId) : nullptr;
    if (!profile) {
        // An unknown account is wrapped as a failed future, so it takes the same path to
        // saveFinished as a save that fails.
        finishSave(Futures::failed<void>(std::runtime_error("no such account")));
        return;
    }
    // A copy, so the update works on its own value and not through the pointer that find()
    // returned.
    const Profile existing = *profile;
    try {
        finishSave(app->activeSource().updateXtreamProfile(existing, name, password, serverUrl, username, userAgent));
    } catch (...) {
        finishSave(Futures::failed<void>(std::current_exception()));
    }
}

void LoginForm::saveM3u(const QString &profileId, const QString &epgUrl, const QString &m3uUrl, const QString &name,
                        const QString &userAgent)
{
    AppContainer *app = container();
    const Profile *profile = app ? app->profiles().find(profileId) : nullptr;
    if (!profile) {
        finishSave(Futures::failed<void>(std::runtime_error("no such account")));
        return;
    }
    const Profile existing = *profile;
    try {
        // Only the guide address goes through optionalText(): a blank one means none, while the
        // other texts are passed on as typed.
        finishSave(app->activeSource().updateM3uProfile(optionalText(epgUrl), existing, m3uUrl, name, userAgent));
    } catch (...) {
        finishSave(Futures::failed<void>(std::current_exception()));
    }
}

// `error` stays null when the future succeeds and is handed to saveFailureText() either way, so
// the empty text on success relies on appErrorText() answering a null error with one.
void LoginForm::finishSave(QFuture<void> future)
{
    Futures::whenFinished(future, this, [this](QFuture<void> done) {
        std::exception_ptr error;
        try {
            done.waitForFinished();
        } catch (...) {
            error = std::current_exception();
        }
        Q_EMIT saveFinished(saveFailureText(error));
    });
}

void LoginForm::requestKeyboard()
{
    if (QInputMethod *input = QGuiApplication::inputMethod())
        input->show();
    // Emitted whether or not there was an input method to show.
    Q_EMIT keyboardRequested();
}
