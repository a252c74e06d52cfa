#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <memory>
#include <stdexcept>

namespace QKeychain {
class Job;
}

// The system keyring failed, refused access or did not answer in time. The message starts
// with "The system keyring is not available: " and names the cause; it never holds a secret.
class SecureStorageException : public std::runtime_error {
public:
    explicit SecureStorageException(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The passwords of Xtream Codes accounts and the parental PIN hash, kept in the operating
// system's keyring (Secret Service on Linux, Credential Manager on Windows, Keychain on macOS)
// through QtKeychain. There is no plaintext fallback: without a keyring every call fails.
//
// Calls are queued and run one at a time, in the order they were made; each completes its
// future on this object's thread. Every call has a time-out, counted from when it is made,
// because a locked keyring with nobody to unlock it can leave a request unanswered for ever.
// A call that times out has no effect on the keyring: one still waiting never runs; a change
// whose keyring job answers after the time-out is undone (each change first reads the entry it
// replaces), and the queue waits for that job and its undoing, so later calls see the keyring as
// their callers were told it is.
class SecureStorageService : public QObject {
public:
    static inline const QString defaultServiceName = QStringLiteral("Telvora");
    static constexpr std::chrono::milliseconds defaultJobTimeout{30000};

    static inline const QString passwordKeyPrefix = QStringLiteral("tlvr_cred_");
    static inline const QString parentalPinHashKey = QStringLiteral("parental_pin_hash");

    // `serviceName` groups our entries in the keyring; tests use their own to stay apart.
    explicit SecureStorageService(QString serviceName = defaultServiceName,
                                  std::chrono::milliseconds jobTimeout = defaultJobTimeout, QObject *parent = nullptr);
    ~SecureStorageService() override;

    const QString &serviceName() const { return m_serviceName; }

    // For calls made from now on.
    void setJobTimeout(std::chrono::milliseconds timeout) { m_jobTimeout = timeout; }

    // How a keyring job is started; the default starts it at once. Tests start some late, as a
    // slow keyring would answer them.
    using JobStarter = std::function<void(QKeychain::Job *)>;
    void setJobStarter(JobStarter starter);

    static QString passwordKey(const QString &accountId) { return passwordKeyPrefix + accountId; }
    // SHA-256 of the UTF-8 of a fixed 6-character prefix, the PIN as entered and a fixed
    // 6-character suffix, as 64 lower-case hexadecimal digits.
    static QString pinHash(const QString &pin);

    // None when the account has no stored password.
    QFuture<std::optional<QString>> getPassword(const QString &accountId);
    // Stores the password as given (not trimmed), replacing an earlier one.
    QFuture<void> savePassword(const QString &accountId, const QString &password);
    // Nothing happens when there is none.
    QFuture<void> deletePassword(const QString &accountId);

    QFuture<void> setParentalPin(const QString &pin);
    // False when no hash is stored.
    QFuture<bool> verifyParentalPin(const QString &pin);
    QFuture<void> clearParentalPin();
    QFuture<bool> hasParentalPin();

    // The raw entries behind the calls above.
    QFuture<std::optional<QString>> read(const QString &key);
    QFuture<void> write(const QString &key, const QString &value);
    QFuture<void> remove(const QString &key);

private:
    enum class Operation { Read, Write, Delete };
    struct Outcome {
        bool ok = false;
        std::optional<QString> value; // read: the entry, none when absent
        QString failure;              // the whole user-facing message when !ok
    };
    using Completion = std::function<void(const Outcome &)>;
    struct Call;

    void enqueue(Operation operation, const QString &key, const QString &value, Completion done);
    void runNext();
    void run(const std::shared_ptr<Call> &call);
    void change(const std::shared_ptr<Call> &call, const std::optional<QString> &previous);
    void timedOut(const std::shared_ptr<Call> &call);
    void answer(const std::shared_ptr<Call> &call, const Outcome &outcome);
    void finish(const std::shared_ptr<Call> &call);
    void startJob(Operation operation, const QString &key, const QString &value, Completion finished);

    QString m_serviceName;
    std::chrono::milliseconds m_jobTimeout;
    JobStarter m_startJob;
    std::deque<std::shared_ptr<Call>> m_queue;
    bool m_running = false;
};
