/*
 * Keeps an in-memory list of the saved positions for the screens. Writes go to the store first,
 * then reload swaps in a new immutable list shared with the model. saveProgressSilently leaves out
 * that second step, so the list lags behind the store until the next reload, while progressFor
 * asks the store directly.
 */
#include "state/local/ContinueWatchingNotifier.h"

#include "data/services/StorageService.h"
#include "state/core/ErrorText.h"

ContinueWatchingNotifier::ContinueWatchingNotifier(StorageService &storage, QObject *parent)
    : QObject(parent), m_storage(storage), m_items(std::make_shared<const std::vector<ContinueWatchingItem>>())
{
    reload();
}

void ContinueWatchingNotifier::reload()
{
    std::vector<ContinueWatchingItem> list;
    // If the read throws, `list` stays empty: the screens then get no items and the error text,
    // not the earlier list.
    m_error = attempt([&] { list = m_storage.getContinueWatching(); });
    m_items = std::make_shared<const std::vector<ContinueWatchingItem>>(std::move(list));
    m_model.setItems(m_items);
    Q_EMIT changed();
}

void ContinueWatchingNotifier::saveProgress(const ContinueWatchingItem &item)
{
    m_storage.saveProgress(item);
    reload();
}

void ContinueWatchingNotifier::saveProgressSilently(const ContinueWatchingItem &item)
{
    m_storage.saveProgress(item);
}

std::optional<ContinueWatchingItem> ContinueWatchingNotifier::progressFor(const QString &key) const
{
    return m_storage.getProgress(key);
}

void ContinueWatchingNotifier::clearAll()
{
    m_storage.clearAllProgress();
    reload();
}

QVariantMap ContinueWatchingNotifier::progressForKey(const QString &key) const
{
    try {
        if (const auto item = progressFor(key))
            return toVariantMap(*item);
    } catch (...) {
        // An unreadable entry offers no resume point.
    }
    return {};
}

QString ContinueWatchingNotifier::clear()
{
    return attempt([&] { clearAll(); });
}
