#pragma once

#include "data/models/ParentalControlState.h"

#include <QFuture>
#include <QObject>
#include <QStringList>

class SecureStorageService;
class StorageService;

// Whether parental control is on, which categories it hides and whether a PIN exists. The PIN
// check with the keyring runs when the state is built; `hasPin` is false until it answers.
// A check that failed or timed out leaves the PIN unknown (`pinKnown` false), never "no PIN":
// the locked categories stay hidden and the parental page changes nothing until a later check
// (`checkPin`) has been answered.
class ParentalControlNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool hasPin READ hasPin NOTIFY changed)
    Q_PROPERTY(bool pinKnown READ pinKnown NOTIFY changed)
    Q_PROPERTY(bool checkingPin READ checkingPin NOTIFY changed)
    Q_PROPERTY(QStringList lockedCategoryIds READ lockedCategoryIdList NOTIFY changed)
    // What is hidden now: the locked categories while parental control is on, else none.
    Q_PROPERTY(QStringList hiddenCategoryIds READ hiddenCategoryIdList NOTIFY changed)

public:
    ParentalControlNotifier(StorageService &storage, SecureStorageService &secureStorage, QObject *parent = nullptr);

    const ParentalControlState &value() const { return m_value; }
    bool enabled() const { return m_value.enabled; }
    bool hasPin() const { return m_value.hasPin; }
    bool pinKnown() const { return m_pinKnown; }
    bool checkingPin() const { return m_checkingPin; }
    QStringList lockedCategoryIdList() const;
    QStringList hiddenCategoryIdList() const { return m_value.enabled ? lockedCategoryIdList() : QStringList(); }
    Q_INVOKABLE bool isCategoryHidden(const QString &categoryId) const { return m_value.isCategoryHidden(categoryId); }

    // Asks the keyring again whether a PIN exists, unless a check is already running.
    Q_INVOKABLE void checkPin();

    // Futures fail with the store's or keyring's error; the state changes only after the writes
    // before it have completed.
    QFuture<void> setPin(const QString &pin);
    QFuture<void> disable();
    void setLockedCategories(const QSet<QString> &ids);

    // QML forms: report through `operationFinished`.
    Q_INVOKABLE void requestSetPin(const QString &pin);
    Q_INVOKABLE void requestDisable();
    Q_INVOKABLE QString setLockedCategoryIds(const QStringList &ids);

Q_SIGNALS:
    void changed();
    void operationFinished(const QString &operation, const QString &error);

private:
    void replace(const ParentalControlState &next);
    void replaceKnown(const ParentalControlState &next, bool alwaysNotify = false);
    void setPinKnown(bool known, bool checking);

    StorageService &m_storage;
    SecureStorageService &m_secureStorage;
    ParentalControlState m_value;
    bool m_pinKnown = false;
    bool m_checkingPin = false;
};
