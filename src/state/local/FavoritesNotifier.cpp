/*
 * Mirrors the stored favorites in memory as a list for the screens and a set of keys for quick
 * lookups, both rebuilt by reload after a toggle.
 */
#include "state/local/FavoritesNotifier.h"

#include "data/repositories/FavoritesRepository.h"
#include "state/core/ErrorText.h"

FavoritesNotifier::FavoritesNotifier(FavoritesRepository &repository, QObject *parent)
    : QObject(parent), m_repository(repository), m_items(std::make_shared<const std::vector<MediaRef>>())
{
    reload();
}

void FavoritesNotifier::reload()
{
    std::vector<MediaRef> list;
    m_error = attempt([&] { list = m_repository.getAll(); });
    m_items = std::make_shared<const std::vector<MediaRef>>(std::move(list));
    // Rebuilt before changed() goes out, so listeners find isFavorite in step with the new list.
    m_keys.clear();
    for (const MediaRef &ref : *m_items)
        m_keys.insert(ref.favoriteKey());
    m_model.setItems(m_items);
    Q_EMIT changed();
}

void FavoritesNotifier::toggle(const MediaRef &ref)
{
    m_repository.toggle(ref);
    reload();
}

QString FavoritesNotifier::toggle(const QVariantMap &ref)
{
    return attempt([&] { toggle(RecordFromVariant::mediaRef(ref)); });
}
