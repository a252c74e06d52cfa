/*
 * Runs one PIN check at a time: verify() raises busy, waits for the storage service and ends in
 * either checked or unanswered.
 */
#include "features/settings/ParentalPinCheck.h"

#include "core/utils/Futures.h"
#include "data/services/SecureStorageService.h"
#include "app/QmlContainer.h"


ParentalPinCheck::ParentalPinCheck(QObject *parent) : QObject(parent) {}

void ParentalPinCheck::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void ParentalPinCheck::verify(const QString &pin)
{
    AppContainer *app = qmlContainer(this);
    // A call during a running check is dropped without a signal, so one answer never stands for
    // two PINs.
    if (!app || m_busy)
        return;
    QFuture<bool> answer;
    try {
        answer = app->secureStorageService().verifyParentalPin(pin);
    } catch (...) {
        answer = Futures::failed<bool>(std::current_exception());
    }
    setBusy(true);
    Futures::whenFinished(answer, this, [this](QFuture<bool> done) {
        bool matches = false;
        try {
            matches = Futures::takeResult(done);
        } catch (...) {
            // Busy falls before the result is sent, so a handler may call verify() again at once.
            setBusy(false);
            Q_EMIT unanswered();
            return;
        }
        setBusy(false);
        Q_EMIT checked(matches);
    });
}
