/*
 * Turns catalogue items into the common MediaRef form and keeps the chosen ones as favorites
 * through StorageService. The repository holds no state of its own: each call goes straight to the
 * storage, and the key made by favoriteKey() ties a lookup, an insertion and a removal to the same
 * item.
 */
#include "data/repositories/FavoritesRepository.h"

#include "data/models/LiveChannel.h"
#include "data/models/SeriesItem.h"
#include "data/models/VodItem.h"
#include "data/services/StorageService.h"

namespace MediaRefs {

MediaRef fromLiveChannel(const LiveChannel &channel)
{
    MediaRef ref;
    ref.id = channel.streamId;
    ref.kind = ContentKind::Live;
    ref.name = channel.name;
    ref.imageUrl = channel.logoUrl;
    ref.categoryId = channel.categoryId;
    ref.rating = 0;
    ref.directUrl = channel.directUrl;
    ref.headers = channel.headers;
    return ref;
}

MediaRef fromVodItem(const VodItem &movie)
{
    MediaRef ref;
    ref.id = movie.streamId;
    ref.kind = ContentKind::Vod;
    ref.name = movie.name;
    ref.imageUrl = movie.posterUrl;
    ref.categoryId = movie.categoryId;
    ref.rating = movie.rating;
    ref.directUrl = movie.directUrl();
    ref.headers = movie.headers();
    ref.containerExtension = movie.containerExtension;
    return ref;
}

MediaRef fromSeriesItem(const SeriesItem &series)
{
    MediaRef ref;
    ref.id = series.seriesId;
    ref.kind = ContentKind::Series;
    ref.name = series.name;
    ref.imageUrl = series.coverUrl;
    ref.categoryId = series.categoryId;
    ref.rating = series.rating;
    // Address, headers and container extension stay at their defaults for a series.
    return ref;
}

} // namespace MediaRefs

FavoritesRepository::FavoritesRepository(StorageService &storage) : m_storage(storage) {}

std::vector<MediaRef> FavoritesRepository::getAll() const
{
    return m_storage.getFavorites();
}

bool FavoritesRepository::isFavorite(const MediaRef &ref) const
{
    return isFavorite(ref.favoriteKey());
}

bool FavoritesRepository::isFavorite(const QString &favoriteKey) const
{
    return m_storage.isFavorite(favoriteKey);
}

bool FavoritesRepository::toggle(const MediaRef &ref)
{
    const QString key = ref.favoriteKey();
    // The key alone decides, so an item stored as "live:42" is found and removed even if its name
    // or logo has changed since. An exception from the storage leaves before either return, so no
    // new state is reported for it.
    if (m_storage.isFavorite(key)) {
        m_storage.removeFavorite(key);
        return false;
    }
    m_storage.addFavorite(ref);
    return true;
}
