#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

class ActiveSourceNotifier;

// A sign-in or an account switch outlives the screen that starts it: the active source goes to
// loading and the router replaces that screen with the splash, then builds a new one when the
// attempt fails. This keeps what the form held and how the attempt ended, so that the screen
// that comes back shows both. Memory only: the texts (a password among them) are dropped when
// an attempt succeeds or nobody is left to give them back to.
class SignInAttemptNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap draft READ draft NOTIFY changed)
    Q_PROPERTY(QString failure READ failure NOTIFY changed)

public:
    explicit SignInAttemptNotifier(ActiveSourceNotifier &activeSource, QObject *parent = nullptr);

    QVariantMap draft() const { return m_draft; }
    QString failure() const { return m_failure; }

    // The form as the user left it (field texts by name, the selected tab), kept for the attempt
    // about to start and every login screen built until it ends well; an earlier unshown
    // failure is dropped.
    Q_INVOKABLE void keepDraft(const QVariantMap &draft);
    Q_INVOKABLE void forgetDraft();
    // The sentence of a failed attempt that nobody has shown yet, handed out once.
    Q_INVOKABLE QString takeFailure();

Q_SIGNALS:
    void changed();
    // A sign-in or switch failed; whoever shows it takes the sentence with takeFailure().
    void failed(const QString &message);

private:
    void finished(const QString &operation);

    ActiveSourceNotifier &m_activeSource;
    QVariantMap m_draft;
    QString m_failure;
};
