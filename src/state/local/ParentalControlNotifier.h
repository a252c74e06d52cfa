#pragma once

#include "data/models/ParentalControlState.h"

#include <QFuture>
#include <QObject>
#include <QStringList>

class SecureStorageService;
class StorageService;

// Whether parental control is on, which categories it hides and whether a PIN exists. The PIN
// check with the keyring runs when the state is built; `hasPin` is false until it answers.
class ParentalControlNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool hasPin READ hasPin NOTIFY changed)
    Q_PROPERTY(QStringList lockedCategoryIds READ lockedCategoryIdList NOTIFY changed)

public:
    ParentalControlNotifier(StorageService &storage, SecureStorageService &secureStorage, QObject *parent = nullptr);

    const ParentalControlState &value() const { return m_value; }
    bool enabled() const { return m_value.enabled; }
    bool hasPin() const { return m_value.hasPin; }
    QStringList lockedCategoryIdList() const;
    Q_INVOKABLE bool isCategoryHidden(const QString &categoryId) const { return m_value.isCategoryHidden(categoryId); }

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

    StorageService &m_storage;
    SecureStorageService &m_secureStorage;
    ParentalControlState m_value;
};
