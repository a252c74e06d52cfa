// KeyringDelay (import TelvoraSettingsTest): makes the state container's keyring answer late,
// after its calls have timed out, as a keyring that waits for the user to unlock it would, or
// refuse its next calls, as one whose unlock prompt was cancelled does.
#include "data/services/SecureStorageService.h"
#include "support/KeyringFaults.h"
#include "app/QmlContainer.h"

#include <QObject>
#include <QPointer>
#include <QCoreApplication>
#include <QTimer>
#include <QtQml/qqml.h>

#include <qt6keychain/keychain.h>

class KeyringDelay : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Every keyring call from now on times out after `timeoutMs`; its job starts `startAfterMs`
    // after it was made.
    Q_INVOKABLE void slowDown(int startAfterMs, int timeoutMs)
    {
        SecureStorageService *keyring = service();
        if (!keyring)
            return;
        keyring->setJobTimeout(std::chrono::milliseconds(timeoutMs));
        keyring->setJobStarter([startAfterMs](QKeychain::Job *job) {
            QTimer::singleShot(startAfterMs, job, [job] { job->start(); });
        });
    }

    // The next `count` keyring jobs are refused; the ones after them run as usual.
    Q_INVOKABLE void refuseNext(int count)
    {
        if (SecureStorageService *keyring = service())
            keyring->setJobStarter(KeyringFaults::refuseFirstJobs(count));
    }

    Q_INVOKABLE void restore()
    {
        if (SecureStorageService *keyring = service()) {
            keyring->setJobTimeout(SecureStorageService::defaultJobTimeout);
            keyring->setJobStarter({});
        }
    }

private:
    SecureStorageService *service() const
    {
        AppContainer *app = qmlContainer(this);
        return app ? &app->secureStorageService() : nullptr;
    }
};

static void registerKeyringDelay()
{
    qmlRegisterType<KeyringDelay>("TelvoraSettingsTest", 1, 0, "KeyringDelay");
}
Q_COREAPP_STARTUP_FUNCTION(registerKeyringDelay)

#include "keyring_delay.moc"
