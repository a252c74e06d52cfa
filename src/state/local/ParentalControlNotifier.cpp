#include "state/local/ParentalControlNotifier.h"

#include "data/services/SecureStorageService.h"
#include "data/services/SettingsKeys.h"
#include "data/services/StorageService.h"
#include "state/core/ErrorText.h"

#include <QPromise>

ParentalControlNotifier::ParentalControlNotifier(StorageService &storage, SecureStorageService &secureStorage,
                                                 QObject *parent)
    : QObject(parent), m_storage(storage), m_secureStorage(secureStorage)
{
    try {
        const QStringList locked = m_storage.getTextList(SettingsKeys::parentalLockedCategories, {});
        m_value.lockedCategoryIds = QSet<QString>(locked.cbegin(), locked.cend());
    } catch (const SettingTypeException &) {
        // An edited backup stored something else: nothing is locked.
    }
    try {
        m_value.enabled = m_storage.getBool(SettingsKeys::parentalEnabled, SettingsKeys::defaultParentalEnabled);
    } catch (const SettingTypeException &) {
        m_value.enabled = SettingsKeys::defaultParentalEnabled;
    }
    m_secureStorage.hasParentalPin().then(this, [this](QFuture<bool> answer) {
        try {
            replace(m_value.copyWith(std::nullopt, answer.result()));
        } catch (...) {
            // No keyring answer: keep "no PIN", which the screen handles as a fresh choice.
        }
    });
}

QStringList ParentalControlNotifier::lockedCategoryIdList() const
{
    QStringList ids(m_value.lockedCategoryIds.cbegin(), m_value.lockedCategoryIds.cend());
    ids.sort();
    return ids;
}

void ParentalControlNotifier::replace(const ParentalControlState &next)
{
    if (next == m_value)
        return;
    m_value = next;
    Q_EMIT changed();
}

QFuture<void> ParentalControlNotifier::setPin(const QString &pin)
{
    return m_secureStorage.setParentalPin(pin).then(this, [this](QFuture<void> stored) {
        stored.waitForFinished(); // rethrows the keyring's error
        replace(m_value.copyWith(true, true));
        m_storage.setSetting(SettingsKeys::parentalEnabled, true);
    });
}

QFuture<void> ParentalControlNotifier::disable()
{
    return m_secureStorage.clearParentalPin().then(this, [this](QFuture<void> cleared) {
        cleared.waitForFinished();
        m_storage.setSetting(SettingsKeys::parentalEnabled, false);
        replace(m_value.copyWith(false, false));
    });
}

void ParentalControlNotifier::setLockedCategories(const QSet<QString> &ids)
{
    QStringList list(ids.cbegin(), ids.cend());
    list.sort();
    m_storage.setSetting(SettingsKeys::parentalLockedCategories, list);
    replace(m_value.copyWith(std::nullopt, std::nullopt, ids));
}

void ParentalControlNotifier::requestSetPin(const QString &pin)
{
    setPin(pin).then(this, [this](QFuture<void> done) {
        Q_EMIT operationFinished(QStringLiteral("setPin"), attempt([&] { done.waitForFinished(); }));
    });
}

void ParentalControlNotifier::requestDisable()
{
    disable().then(this, [this](QFuture<void> done) {
        Q_EMIT operationFinished(QStringLiteral("disable"), attempt([&] { done.waitForFinished(); }));
    });
}

QString ParentalControlNotifier::setLockedCategoryIds(const QStringList &ids)
{
    return attempt([&] { setLockedCategories(QSet<QString>(ids.cbegin(), ids.cend())); });
}
