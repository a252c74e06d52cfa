#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>

class AppContainer;

// The C++ side of the login screen: the field checks, the stored password of an account being
// edited, saving an edit, and the texts of failures. One per screen; nothing outlives it.
class LoginForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString exampleServerUrl READ exampleServerUrl CONSTANT)
    Q_PROPERTY(QString examplePlaylistUrl READ examplePlaylistUrl CONSTANT)
    QML_ELEMENT

public:
    explicit LoginForm(QObject *parent = nullptr);

    static QString exampleServerUrl();
    static QString examplePlaylistUrl();

    // The message to show under a field, or an empty text when the value is accepted.
    Q_INVOKABLE static QString requiredField(const QString &value, const QString &label);
    Q_INVOKABLE static QString serverUrl(const QString &value);
    Q_INVOKABLE static QString m3uUrl(const QString &value);
    Q_INVOKABLE static QString userAgent(const QString &value);

    // What a failed sign-in or switch shows: the error's own sentence for the program's error
    // kinds, a general sentence otherwise; empty when the active source holds no error.
    Q_INVOKABLE QString signInFailureMessage() const;

    // Reads the password of a saved Xtream Codes account; `passwordLoaded` brings it (an empty
    // text when the keyring has none or cannot be read).
    Q_INVOKABLE void loadPassword(const QString &profileId);

    // Saves an edited account; `saveFinished` brings an empty text on success or the sentence
    // to show.
    Q_INVOKABLE void saveXtream(const QString &profileId, const QString &name, const QString &password,
                                const QString &serverUrl, const QString &username, const QString &userAgent = {});
    Q_INVOKABLE void saveM3u(const QString &profileId, const QString &epgUrl, const QString &m3uUrl,
                             const QString &name, const QString &userAgent = {});

    // Asks the platform for its on-screen keyboard (nothing happens where there is none).
    Q_INVOKABLE void requestKeyboard();

    static QString signInFailureText(const std::exception_ptr &error);
    static QString saveFailureText(const std::exception_ptr &error);

Q_SIGNALS:
    void passwordLoaded(const QString &profileId, const QString &password);
    void saveFinished(const QString &error);
    void keyboardRequested();

private:
    AppContainer *container() const;
    void finishSave(QFuture<void> future);
};
