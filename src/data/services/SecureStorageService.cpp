/*
 * Wraps each public request in a Call, queues it, and drives it through QtKeychain jobs until its
 * promise is finished. Control goes from enqueue to runNext to run, then to change for writes and
 * deletes; startJob wraps each keyring job. A call ends in two steps: answer gives the caller its
 * one outcome, from a job or from the deadline timer, while finish frees the queue once the last
 * job has replied. m_queue holds calls not yet begun and m_running tells whether one is in
 * progress; both are used without a lock, so requests belong on this object's thread.
 */
#include "data/services/SecureStorageService.h"

#include <qt6keychain/keychain.h>

#include <QCryptographicHash>
#include <QPromise>
#include <QTimer>

#include <QtDebug>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// Fixed for every installation, so a hash stored by one run verifies in the next.
constexpr char kPinPrefix[] = "tV#9rq";
constexpr char kPinSuffix[] = "!k2Lwz";
// sizeof counts the terminating zero, so 7 means 6 characters. Altering either text changes every
// hash, and a PIN stored earlier would no longer match.
static_assert(sizeof(kPinPrefix) == 7 && sizeof(kPinSuffix) == 7, "prefix and suffix are 6 characters each");

const QString kUnavailable = QStringLiteral("The system keyring is not available: ");

// The backend's own text wins; the switch serves only when that text is blank. The results
// complete kUnavailable, hence the lower case and the missing full stop.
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
    // Also reached when a write reports EntryNotFound, which startJob accepts only for reads and
    // deletes.
    default:
        return QStringLiteral("an unknown error occurred");
    }
}

// The 'g' format drops trailing zeros: 30000 ms gives "30 seconds", 1500 ms "1.5 seconds" and 1000
// ms "1 second".
QString secondsText(std::chrono::milliseconds timeout)
{
    const double seconds = double(timeout.count()) / 1000.0;
    return QString::number(seconds, 'g', 6) + (seconds == 1.0 ? QStringLiteral(" second") : QStringLiteral(" seconds"));
}

// Comparison whose time does not depend on where the texts differ.
bool sameText(const QString &a, const QString &b)
{
    // Keeps b.at(i) in range below. The expected side comes from pinHash and has 64 characters for
    // any PIN.
    if (a.size() != b.size())
        return false;
    // Gathers the differing bits of all positions and stays 0 only when every code unit agrees.
    char16_t diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= char16_t(a.at(i).unicode() ^ b.at(i).unicode());
    return diff == 0;
}

// The promise is shared because QPromise can only be moved, while a Completion is a std::function
// and needs a lambda that can be copied.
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
    // The exception has to go in before finish(), as a finished promise takes no more reports.
    promise.setException(std::make_exception_ptr(SecureStorageException(message)));
    promise.finish();
}

} // namespace

// State of one request, shared by the queue, the timer's slot and the job callbacks. A call can be
// answered and still hold the queue, while a late job is awaited or undone.
struct SecureStorageService::Call {
    Operation operation = Operation::Read;
    QString key;
    QString value;
    Completion done;
    std::chrono::milliseconds timeout{0};
    // A child of the service. Its slot holds a reference to this Call, so the Call is freed only
    // after the timer has been deleted.
    QTimer *deadline = nullptr;
    // Set on leaving the queue; tells timedOut whether the call can still be withdrawn.
    bool started = false;
    bool answered = false; // the caller has its outcome
};

SecureStorageService::SecureStorageService(QString serviceName, std::chrono::milliseconds jobTimeout, QObject *parent)
    : QObject(parent), m_serviceName(std::move(serviceName)), m_jobTimeout(jobTimeout)
{
    setJobStarter({});
}

// Pending calls get no outcome. Their timers are children of this object and the job connections
// use it as context, so no callback runs afterwards; a QPromise destroyed unfinished cancels its
// future.
SecureStorageService::~SecureStorageService() = default;

void SecureStorageService::setJobStarter(JobStarter starter)
{
    // An empty starter selects the default, so startJob can call m_startJob without a test.
    m_startJob = starter ? std::move(starter) : JobStarter([](QKeychain::Job *job) { job->start(); });
}

QString SecureStorageService::pinHash(const QString &pin)
{
    // The PIN "1234" hashes 6 + 4 + 6 = 16 bytes. Spaces in the PIN count, as nothing is trimmed.
    const QByteArray text = QByteArray(kPinPrefix) + pin.toUtf8() + QByteArray(kPinSuffix);
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

void SecureStorageService::enqueue(Operation operation, const QString &key, const QString &value, Completion done)
{
    auto call = std::make_shared<Call>();
    call->operation = operation;
    call->key = key;
    call->value = value;
    call->done = std::move(done);
    // Copied, so a later setJobTimeout leaves this call alone and the failure message names the
    // time it really had.
    call->timeout = m_jobTimeout;
    call->deadline = new QTimer(this);
    call->deadline->setSingleShot(true);
    // A coarse timer may be off by 5 %, which is 1.5 s on the default 30 s.
    call->deadline->setTimerType(Qt::PreciseTimer);
    connect(call->deadline, &QTimer::timeout, this, [this, call] { timedOut(call); });
    call->deadline->start(call->timeout);
    // Queued even when idle, as runNext takes calls only from here. While another call runs, its
    // finish starts the next one.
    m_queue.push_back(call);
    if (!m_running)
        runNext();
}

void SecureStorageService::runNext()
{
    if (m_queue.empty()) {
        m_running = false;
        return;
    }
    // Set before the call runs, so a completion that makes a new request only queues it.
    m_running = true;
    const std::shared_ptr<Call> call = std::move(m_queue.front());
    m_queue.pop_front();
    call->started = true;
    run(call);
}

void SecureStorageService::run(const std::shared_ptr<Call> &call)
{
    if (call->operation == Operation::Read) {
        // The caller gets the result before the next call starts. After a time-out answer does
        // nothing, and finish still frees the queue.
        startJob(Operation::Read, call->key, QString(), [this, call](const Outcome &outcome) {
            answer(call, outcome);
            finish(call);
        });
        return;
    }
    // A change reads the entry first, so that a change which lands after its caller was told it
    // failed can be put back.
    startJob(Operation::Read, call->key, QString(), [this, call](const Outcome &previous) {
        if (call->answered) // timed out before anything changed
            return finish(call);
        // Without the old value a change could not be undone, so a failed first read fails the
        // call and leaves the entry untouched.
        if (!previous.ok) {
            answer(call, previous);
            return finish(call);
        }
        if (call->operation == Operation::Delete && !previous.value) {
            answer(call, Outcome{true, std::nullopt, QString()});
            return finish(call);
        }
        change(call, previous.value);
    });
}

// Runs the write or delete itself. Example: "new" is written over "old" with a 30 s time-out and
// the reply comes after 40 s. The caller was told of a failure at 30 s, so "old" is written back
// before the queue moves on.
void SecureStorageService::change(const std::shared_ptr<Call> &call, const std::optional<QString> &previous)
{
    startJob(call->operation, call->key, call->value, [this, call, previous](const Outcome &outcome) {
        if (!call->answered) {
            answer(call, outcome);
            return finish(call);
        }
        if (!outcome.ok) // late, and it failed: nothing changed
            return finish(call);
        // With no earlier entry, undoing a write means deleting it. A delete gets here only with
        // an earlier value, since run ends the other case itself.
        const Operation undo = previous ? Operation::Write : Operation::Delete;
        startJob(undo, call->key, previous.value_or(QString()), [this, call](const Outcome &undone) {
            if (!undone.ok)
                qWarning().noquote() << "Telvora: a keyring change that answered after its time-out could not be "
                                        "undone:"
                                     << undone.failure;
            finish(call);
        });
    });
}

void SecureStorageService::timedOut(const std::shared_ptr<Call> &call)
{
    if (call->answered)
        return;
    if (!call->started) {
        // Still waiting behind a late job: it never runs.
        const auto it = std::find(m_queue.begin(), m_queue.end(), call);
        if (it != m_queue.end())
            m_queue.erase(it);
        // A withdrawn call never reaches finish, so its timer is released here. This runs inside
        // the timer's own signal, so the deletion has to wait for the event loop.
        call->deadline->deleteLater();
    }
    // A running call keeps the queue until its job has answered (see run and change).
    answer(call, Outcome{false, std::nullopt,
                         kUnavailable + QStringLiteral("it did not answer within %1; it may be locked.")
                                            .arg(secondsText(call->timeout))});
}

void SecureStorageService::answer(const std::shared_ptr<Call> &call, const Outcome &outcome)
{
    if (call->answered)
        return;
    // Set before the completion runs, so nothing it triggers can answer the call a second time.
    call->answered = true;
    call->deadline->stop();
    // Moved to a local, so the captured promise need not live as long as a Call that still waits
    // for a late job.
    const Completion done = std::move(call->done);
    done(outcome);
}

// Reached once for each started call, after its last job has replied and the caller has been
// answered.
void SecureStorageService::finish(const std::shared_ptr<Call> &call)
{
    call->deadline->stop();
    call->deadline->deleteLater();
    runNext();
}

void SecureStorageService::startJob(Operation operation, const QString &key, const QString &value, Completion finished)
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
    // The job deletes itself once it has finished: its backend holds a pointer to it until then.
    job->setAutoDelete(true);

    // Connected before the job is started, so a reply that comes during the start is not missed.
    connect(job, &QKeychain::Job::finished, this, [operation, finished = std::move(finished)](QKeychain::Job *done) {
        Outcome outcome;
        const QKeychain::Error error = done->error();
        if (error == QKeychain::NoError) {
            outcome.ok = true;
            if (operation == Operation::Read)
                outcome.value = static_cast<QKeychain::ReadPasswordJob *>(done)->textData();
        } else if (error == QKeychain::EntryNotFound && operation != Operation::Write) {
            // Reading an absent entry yields none; deleting one is a no-op.
            outcome.ok = true;
        } else {
            outcome.failure = kUnavailable + describe(error, done->errorString());
        }
        finished(outcome);
    });
    m_startJob(job);
}

QFuture<std::optional<QString>> SecureStorageService::read(const QString &key)
{
    auto promise = startedPromise<std::optional<QString>>();
    enqueue(Operation::Read, key, QString(), [promise](const Outcome &outcome) {
        if (!outcome.ok)
            return failPromise(*promise, outcome.failure);
        // An absent entry arrives as a success without a value, so the future yields none; a
        // keyring failure becomes an exception instead.
        promise->addResult(outcome.value);
        promise->finish();
    });
    return promise->future();
}

// Takes two keyring jobs, the read of the old entry and the write; one deadline covers both.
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
    // Hashed at once, so the waiting completion holds the hash and not the PIN.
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

// A keyring failure is reported as an exception and not as false, so "no PIN" and "not known" stay
// distinct.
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
