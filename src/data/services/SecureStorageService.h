#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>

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
// future on this object's thread. Every keyring job has a time-out, because a locked keyring
// with nobody to unlock it can leave a request unanswered for ever.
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

    void enqueue(Operation operation, const QString &key, const QString &value, Completion done);
    void runNext();
    void startJob(Operation operation, const QString &key, const QString &value, Completion done);

    QString m_serviceName;
    std::chrono::milliseconds m_jobTimeout;
    std::deque<std::function<void()>> m_queue;
    bool m_running = false;
};
