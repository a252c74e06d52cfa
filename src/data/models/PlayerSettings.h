#pragma once

#include <QString>

#include <optional>

// How the video fits the player's area; stored by index.
enum class VideoAspect : int { Auto = 0, Fill = 1 };

struct PlayerSettings {
    int bufferSeconds = 15;
    VideoAspect aspect = VideoAspect::Auto;
    bool autoPlayNextEpisode = true;
    bool preferHardwareDecoding = false;
    // Three-letter ISO 639 codes for the tracks a stream opens with; empty: libmpv's own choice
    // (for subtitles: none).
    QString audioLanguage;
    QString subtitleLanguage;
    // A start with a saved account opens the live channel last watched.
    bool startWithLastChannel = false;

    // An argument left out keeps the current value, so false and 0 still count as changes. The
    // order differs from the fields' order: a number passed second would convert to bool.
    PlayerSettings copyWith(std::optional<VideoAspect> newAspect = std::nullopt,
                            std::optional<bool> newAutoPlayNextEpisode = std::nullopt,
                            std::optional<int> newBufferSeconds = std::nullopt,
                            std::optional<bool> newPreferHardwareDecoding = std::nullopt) const
    {
        PlayerSettings copy = *this;
        if (newAspect)
            copy.aspect = *newAspect;
        if (newAutoPlayNextEpisode)
            copy.autoPlayNextEpisode = *newAutoPlayNextEpisode;
        if (newBufferSeconds)
            copy.bufferSeconds = *newBufferSeconds;
        if (newPreferHardwareDecoding)
            copy.preferHardwareDecoding = *newPreferHardwareDecoding;
        return copy;
    }

    bool operator==(const PlayerSettings &) const = default;
};
