#pragma once

#include <QString>

// Every key of "settings_box", with its default where it has one.
namespace SettingsKeys {

inline const QString activeProfileId = QStringLiteral("active_profile_id");
inline const QString playerHwDecode = QStringLiteral("player_hw_decode");
inline const QString playerDefaultAspect = QStringLiteral("player_default_aspect");
inline const QString playerBufferSeconds = QStringLiteral("player_buffer_seconds");
inline const QString playerAutoNextEpisode = QStringLiteral("player_auto_next_episode");
// A three-letter ISO 639 code; absent: the system's language.
inline const QString playerAudioLanguage = QStringLiteral("player_audio_language");
// A three-letter ISO 639 code; absent or empty: none.
inline const QString playerSubtitleLanguage = QStringLiteral("player_subtitle_language");
// The tracks chosen per series (a list, the most recent last).
inline const QString playerSeriesTracks = QStringLiteral("player_series_tracks");
inline const QString playerStartLastChannel = QStringLiteral("player_start_last_channel");
// The live channel last watched: { "account", "stream" }.
inline const QString playerLastChannel = QStringLiteral("player_last_channel");
// Text list: the accounts whose Xtream archive answers the query form, not the path form.
inline const QString playerArchiveQueryForm = QStringLiteral("player_archive_query_form");
inline const QString parentalEnabled = QStringLiteral("parental_enabled");
inline const QString parentalLockedCategories = QStringLiteral("parental_locked_categories");
// When the kept catalogue is refreshed at start: an index of CatalogueRefreshPolicy.
inline const QString catalogueRefresh = QStringLiteral("catalogue_refresh");
// Lives in the secret store; never exported or imported as a setting.
inline const QString parentalPinHash = QStringLiteral("parental_pin_hash");

constexpr bool defaultPlayerHwDecode = false;
constexpr int defaultPlayerDefaultAspect = 0;
constexpr int defaultPlayerBufferSeconds = 15;
constexpr bool defaultPlayerAutoNextEpisode = true;
constexpr bool defaultPlayerStartLastChannel = false;
constexpr bool defaultParentalEnabled = false;
constexpr int defaultCatalogueRefresh = 1; // every hour

} // namespace SettingsKeys
