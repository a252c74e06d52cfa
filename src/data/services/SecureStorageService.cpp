#include "data/services/SecureStorageService.h"

#include <qt6keychain/keychain.h>

#include <QCryptographicHash>
#include <QPromise>
#include <QTimer>

#include <memory>
#include <utility>

namespace {

// Fixed for every installation, so a hash stored by one run verifies in the next.
constexpr char kPinPrefix[] = "tV#9rq";
constexpr char kPinSuffix[] = "!k2Lwz";
static_assert(sizeof(kPinPrefix) == 7 && sizeof(kPinSuffix) == 7, "prefix and suffix are 6 characters each");

const QString kUnavailable = QStringLiteral("The system keyring is not available: ");

QString describe(QKeychain::Error error, const QString &errorString)
{
    if (!errorString.trimmed().isEmpty())
        return errorString.trimmed();
    switch (error) {
    case QKeychain::AccessDeniedByUser:
        return QStringLiteral("access was refused");
    case QKeychain::AccessDenied:
        return QStringLiteral("access was denied; the keyring may be locked");
    case QKeychain::NoBackendAvailable:
        return QStringLiteral("no keyring service is running");
    case QKeychain::NotImplemented:
        return QStringLiteral("this system has no supported keyring");
    case QKeychain::CouldNotDeleteEntry:
        return QStringLiteral("an entry could not be deleted");
    default:
        return QStringLiteral("an unknown error occurred");
    }
}

QString secondsText(std::chrono::milliseconds timeout)
{
    const double seconds = double(timeout.count()) / 1000.0;
    return QString::number(seconds, 'g', 6) + (seconds == 1.0 ? QStringLiteral(" second") : QStringLiteral(" seconds"));
}

// Comparison whose time does not depend on where the texts differ.
bool sameText(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    char16_t diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= char16_t(a.at(i).unicode() ^ b.at(i).unicode());
    return diff == 0;
}

template <typename T>
std::shared_ptr<QPromise<T>> startedPromise()
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

template <typename T>
void failPromise(QPromise<T> &promise, const QString &message)
{
    promise.setException(std::make_exception_ptr(SecureStorageException(message)));
    promise.finish();
}

} // namespace

SecureStorageService::SecureStorageService(QString serviceName, std::chrono::milliseconds jobTimeout, QObject *parent)
    : QObject(parent), m_serviceName(std::move(serviceName)), m_jobTimeout(jobTimeout)
{
}

SecureStorageService::~SecureStorageService() = default;

QString SecureStorageService::pinHash(const QString &pin)
{
    const QByteArray text = QByteArray(kPinPrefix) + pin.toUtf8() + QByteArray(kPinSuffix);
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

void SecureStorageService::enqueue(Operation operation, const QString &key, const QString &value, Completion done)
{
    m_queue.push_back([this, operation, key, value, done = std::move(done)]() mutable {
        startJob(operation, key, value, std::move(done));
    });
    if (!m_running)
        runNext();
}

void SecureStorageService::runNext()
{
    if (m_queue.empty()) {
        m_running = false;
        return;
    }
    m_running = true;
    auto start = std::move(m_queue.front());
    m_queue.pop_front();
    start();
}

void SecureStorageService::startJob(Operation operation, const QString &key, const QString &value, Completion done)
{
    QKeychain::Job *job = nullptr;
    switch (operation) {
    case Operation::Read:
        job = new QKeychain::ReadPasswordJob(m_serviceName);
        break;
    case Operation::Write: {
        auto *write = new QKeychain::WritePasswordJob(m_serviceName);
        write->setTextData(value);
        job = write;
        break;
    }
    case Operation::Delete:
        job = new QKeychain::DeletePasswordJob(m_serviceName);
        break;
    }
    job->setKey(key);
    job->setInsecureFallback(false);
    // The job deletes itself once it has finished, also when we stopped waiting for it: its
    // backend still holds a pointer to it until then.
    job->setAutoDelete(true);

    struct Pending {
        Completion done;
        QMetaObject::Connection finished;
        QTimer *timer = nullptr;
        bool settled = false;
    };
    auto pending = std::make_shared<Pending>();
    pending->done = std::move(done);
    pending->timer = new QTimer(this);
    pending->timer->setSingleShot(true);
    pending->timer->setTimerType(Qt::PreciseTimer);

    auto settle = [this, pending](const Outcome &outcome) {
        if (pending->settled)
            return;
        pending->settled = true;
        QObject::disconnect(pending->finished);
        pending->timer->stop();
        pending->timer->deleteLater();
        const Completion done = std::move(pending->done);
        done(outcome);
        runNext();
    };

    pending->finished = connect(job, &QKeychain::Job::finished, this, [operation, settle](QKeychain::Job *finishedJob) {
        Outcome outcome;
        const QKeychain::Error error = finishedJob->error();
        if (error == QKeychain::NoError) {
            outcome.ok = true;
            if (operation == Operation::Read)
                outcome.value = static_cast<QKeychain::ReadPasswordJob *>(finishedJob)->textData();
        } else if (error == QKeychain::EntryNotFound && operation != Operation::Write) {
            // Reading an absent entry yields none; deleting one is a no-op.
            outcome.ok = true;
        } else {
            outcome.failure = kUnavailable + describe(error, finishedJob->errorString());
        }
        settle(outcome);
    });
    connect(pending->timer, &QTimer::timeout, this, [this, settle]() {
        Outcome outcome;
        outcome.failure = kUnavailable + QStringLiteral("it did not answer within %1; it may be locked.")
                                             .arg(secondsText(m_jobTimeout));
        settle(outcome);
    });

    pending->timer->start(m_jobTimeout);
    job->start();
}

QFuture<std::optional<QString>> SecureStorageService::read(const QString &key)
{
    auto promise = startedPromise<std::optional<QString>>();
    enqueue(Operation::Read, key, QString(), [promise](const Outcome &outcome) {
        if (!outcome.ok)
            return failPromise(*promise, outcome.failure);
        promise->addResult(outcome.value);
        promise->finish();
    });
    return promise->future();
}

QFuture<void> SecureStorageService::write(const QString &key, const QString &value)
{
    auto promise = startedPromise<void>();
    enqueue(Operation::Write, key, value, [promise](const Outcome &outcome) {
        if (!outcome.ok)
            return failPromise(*promise, outcome.failure);
        promise->finish();
    });
    return promise->future();
}

QFuture<void> SecureStorageService::remove(const QString &key)
{
    auto promise = startedPromise<void>();
    enqueue(Operation::Delete, key, QString(), [promise](const Outcome &outcome) {
        if (!outcome.ok)
            return failPromise(*promise, outcome.failure);
        promise->finish();
    });
    return promise->future();
}

QFuture<std::optional<QString>> SecureStorageService::getPassword(const QString &accountId)
{
    return read(passwordKey(accountId));
}

QFuture<void> SecureStorageService::savePassword(const QString &accountId, const QString &password)
{
    return write(passwordKey(accountId), password);
}

QFuture<void> SecureStorageService::deletePassword(const QString &accountId)
{
    return remove(passwordKey(accountId));
}

QFuture<void> SecureStorageService::setParentalPin(const QString &pin)
{
    return write(parentalPinHashKey, pinHash(pin));
}

QFuture<bool> SecureStorageService::verifyParentalPin(const QString &pin)
{
    auto promise = startedPromise<bool>();
    const QString expected = pinHash(pin);
    enqueue(Operation::Read, parentalPinHashKey, QString(), [promise, expected](const Outcome &outcome) {
        if (!outcome.ok)
            return failPromise(*promise, outcome.failure);
        promise->addResult(outcome.value.has_value() && sameText(*outcome.value, expected));
        promise->finish();
    });
    return promise->future();
}

QFuture<void> SecureStorageService::clearParentalPin()
{
    return remove(parentalPinHashKey);
}

QFuture<bool> SecureStorageService::hasParentalPin()
{
    auto promise = startedPromise<bool>();
    enqueue(Operation::Read, parentalPinHashKey, QString(), [promise](const Outcome &outcome) {
        if (!outcome.ok)
            return failPromise(*promise, outcome.failure);
        promise->addResult(outcome.value.has_value());
        promise->finish();
    });
    return promise->future();
}
