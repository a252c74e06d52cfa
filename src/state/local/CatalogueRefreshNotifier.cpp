/*
 * Holds the user's choice of when the kept catalogue is fetched again, and decides from a copy's
 * age whether a start refreshes it. The choice is cached from the store at construction and on
 * reload, and setPolicy writes the store before it touches the cache. The offline notice is
 * separate, held only in memory: a set m_offlineSince means there is a notice, and its text is
 * built when asked for.
 */
#include "state/local/CatalogueRefreshNotifier.h"

#include "core/utils/Formatters.h"
#include "data/services/SettingsKeys.h"
#include "data/services/StorageService.h"
#include "state/core/ErrorText.h"

#include <QDateTime>

namespace {

constexpr qint64 kHour = 3600;

} // namespace

CatalogueRefreshNotifier::CatalogueRefreshNotifier(StorageService *storage, QObject *parent)
    : QObject(parent),
      m_storage(storage),
      m_policy(storage ? read(*storage) : Policy(SettingsKeys::defaultCatalogueRefresh))
{
}

QStringList CatalogueRefreshNotifier::options()
{
    // A text's position is the index that gets stored, so this order has to match the Policy
    // enumerators.
    return {QStringLiteral("At every start"), QStringLiteral("Every hour"), QStringLiteral("Every 6 hours"),
            QStringLiteral("Only by hand")};
}

CatalogueRefreshNotifier::Policy CatalogueRefreshNotifier::read(const StorageService &storage)
{
    qint64 index = SettingsKeys::defaultCatalogueRefresh;
    try {
        index = storage.getInt(SettingsKeys::catalogueRefresh, SettingsKeys::defaultCatalogueRefresh);
    } catch (const SettingTypeException &) {
        // Only an edited backup can store another type here.
    }
    // Checked at full width before the cast, so a huge stored number cannot shrink into a valid
    // choice: -1 and 4 both give the default.
    if (index < 0 || index > int(Policy::ByHand))
        index = SettingsKeys::defaultCatalogueRefresh;
    return Policy(index);
}

bool CatalogueRefreshNotifier::refreshDue(qint64 ageSeconds) const
{
    switch (m_policy) {
    case Policy::EveryStart:
        return true;
    case Policy::EveryHour:
        // A copy aged exactly 3600 seconds is due, one aged 3599 is not. A negative age tells
        // nothing about how old the copy is, so it counts as due.
        return ageSeconds < 0 || ageSeconds >= kHour;
    case Policy::Every6Hours:
        return ageSeconds < 0 || ageSeconds >= 6 * kHour;
    case Policy::ByHand:
        break;
    }
    return false;
}

void CatalogueRefreshNotifier::reload()
{
    if (!m_storage)
        return;
    const Policy stored = read(*m_storage);
    if (stored != m_policy) {
        m_policy = stored;
        Q_EMIT changed();
    }
}

QString CatalogueRefreshNotifier::setPolicy(int index)
{
    if (index < 0 || index > int(Policy::ByHand))
        return QStringLiteral("There is no such choice.");
    return attempt([&] {
        // A throw here leaves the lambda before m_policy changes, so the cached choice stays as it
        // was.
        if (m_storage)
            m_storage->setSetting(SettingsKeys::catalogueRefresh, qint64(index));
        if (m_policy != Policy(index)) {
            m_policy = Policy(index);
            Q_EMIT changed();
        }
    });
}

QString CatalogueRefreshNotifier::notice() const
{
    if (!m_offlineSince)
        return {};
    const qint64 age = QDateTime::currentSecsSinceEpoch() - *m_offlineSince;
    return QStringLiteral("Showing the catalogue from %1; couldn't refresh: %2").arg(Formatters::ago(age), m_error);
}

void CatalogueRefreshNotifier::showOffline(qint64 fetchedAtUtc, const QString &error)
{
    m_offlineSince = fetchedAtUtc;
    m_error = error;
    Q_EMIT noticeChanged();
}

void CatalogueRefreshNotifier::clearNotice()
{
    if (!m_offlineSince)
        return;
    m_offlineSince.reset();
    m_error.clear();
    Q_EMIT noticeChanged();
}
