#pragma once

#include "data/models/MediaRef.h"

#include <vector>

class StorageService;
struct LiveChannel;
struct SeriesItem;
struct VodItem;

// The MediaRef each kind of catalogue item is saved as (by the player's favorite button, the
// details screens and the search results).
namespace MediaRefs {

// id, name, logo, category and playlist address; rating 0.
MediaRef fromLiveChannel(const LiveChannel &channel);
// id, name, poster, category, rating, playlist address and container extension.
MediaRef fromVodItem(const VodItem &movie);
// id, name, cover, category and rating.
MediaRef fromSeriesItem(const SeriesItem &series);

} // namespace MediaRefs

// Favorites of every account on this device, kept in "favorites_box" under each item's
// favorite key ("live:42", "vod:42", "series:42"). Reads are served from memory; a write has
// reached the disk when the call returns, and a failed write throws with nothing changed.
class FavoritesRepository {
public:
    explicit FavoritesRepository(StorageService &storage);

    // In ascending order of favorite key, compared code unit by code unit: live channels, then
    // series, then movies, each ordered by the text of its id. Throws RecordFormatException
    // when a stored favorite cannot be read.
    std::vector<MediaRef> getAll() const;
    bool isFavorite(const MediaRef &ref) const;
    bool isFavorite(const QString &favoriteKey) const;

    // Removes the item when its key is stored (whatever details were stored with it), stores
    // it otherwise. Returns whether it is a favorite afterwards.
    bool toggle(const MediaRef &ref);

private:
    StorageService &m_storage;
};
