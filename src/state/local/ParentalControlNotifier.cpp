/*
 * Joins two sources into one parental state: the enabled flag and the locked categories come from
 * the settings at construction, while the PIN's existence arrives later from the keyring through a
 * future. m_pinKnown and m_checkingPin track that answer beside m_value, and changed() covers all
 * three. The continuations use this object as their context, so they run in its thread and are
 * dropped once it is destroyed.
 */
#include "state/local/ParentalControlNotifier.h"

#include "data/services/SecureStorageService.h"
#include "data/services/SettingsKeys.h"
#include "data/services/StorageService.h"
#include "state/core/ErrorText.h"

#include <QPromise>
#include <QtDebug>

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
    // Read in its own try block, so an unusable category list does not keep the flag from being
    // read.
    try {
        m_value.enabled = m_storage.getBool(SettingsKeys::parentalEnabled, SettingsKeys::defaultParentalEnabled);
    } catch (const SettingTypeException &) {
        m_value.enabled = SettingsKeys::defaultParentalEnabled;
    }
    checkPin();
}

void ParentalControlNotifier::checkPin()
{
    if (m_checkingPin)
        return;
    // Marks the check as running before the request, so a second call returns at once. pinKnown
    // keeps its value meanwhile, so a repeated check does not make a known PIN look unknown.
    setPinKnown(m_pinKnown, true);
    // Taking the future instead of a bool lets the continuation run when the check failed with an
    // exception, too.
    m_secureStorage.hasParentalPin().then(this, [this](QFuture<bool> answer) {
        bool exists = false;
        try {
            exists = answer.result();
        } catch (...) {
            // Unknown, not "no PIN": a cancelled unlock prompt must not open the lock.
            qWarning().noquote() << "Telvora: the parental PIN could not be checked:"
                                 << attempt([&] { answer.waitForFinished(); });
            setPinKnown(false, false);
            return;
        }
        // Cleared without a signal of its own: the `true` passed below makes replaceKnown notify
        // even if nothing else changed.
        m_checkingPin = false;
        replaceKnown(m_value.copyWith(std::nullopt, exists), true);
    });
}

// A keyring answer that says whether a PIN exists: the PIN is known from now on.
void ParentalControlNotifier::replaceKnown(const ParentalControlState &next, bool alwaysNotify)
{
    const bool wasKnown = m_pinKnown;
    m_pinKnown = true;
    // When the value differs, replace emits the signal. A first answer of "no PIN" can leave
    // m_value equal while pinKnown turns true, which listeners still have to hear about.
    if (next != m_value)
        replace(next);
    else if (!wasKnown || alwaysNotify)
        Q_EMIT changed();
}

void ParentalControlNotifier::setPinKnown(bool known, bool checking)
{
    if (known == m_pinKnown && checking == m_checkingPin)
        return;
    m_pinKnown = known;
    m_checkingPin = checking;
    Q_EMIT changed();
}

QStringList ParentalControlNotifier::lockedCategoryIdList() const
{
    QStringList ids(m_value.lockedCategoryIds.cbegin(), m_value.lockedCategoryIds.cend());
    // A QSet has no stable order; sorting gives equal sets the same list.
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
        // The keyring holds the PIN by now, so the lock turns on before the settings write. If
        // that write throws, the lock stays on in this state and the future carries the error.
        replaceKnown(m_value.copyWith(true, true));
        m_storage.setSetting(SettingsKeys::parentalEnabled, true);
    });
}

QFuture<void> ParentalControlNotifier::disable()
{
    return m_secureStorage.clearParentalPin().then(this, [this](QFuture<void> cleared) {
        cleared.waitForFinished();
        // The reverse order of setPin: a failed write throws before the state changes, so the
        // categories stay hidden.
        m_storage.setSetting(SettingsKeys::parentalEnabled, false);
        replaceKnown(m_value.copyWith(false, false));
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
