#include "state/local/PlayerSettingsNotifier.h"

#include "data/services/SettingsKeys.h"
#include "data/services/StorageService.h"
#include "state/core/ErrorText.h"

namespace {

template <typename Read, typename T>
T orDefault(Read read, T fallback)
{
    try {
        return read();
    } catch (const SettingTypeException &) {
        // Only an edited backup can store another type here; the record needs a valid value.
        return fallback;
    }
}

} // namespace

PlayerSettingsNotifier::PlayerSettingsNotifier(StorageService &storage, QObject *parent)
    : QObject(parent), m_storage(storage), m_value(read(storage))
{
}

PlayerSettings PlayerSettingsNotifier::read(const StorageService &storage)
{
    using namespace SettingsKeys;
    PlayerSettings s;
    s.bufferSeconds = int(orDefault([&] { return storage.getInt(playerBufferSeconds, defaultPlayerBufferSeconds); },
                                    qint64(defaultPlayerBufferSeconds)));
    const qint64 aspect = orDefault([&] { return storage.getInt(playerDefaultAspect, defaultPlayerDefaultAspect); },
                                    qint64(defaultPlayerDefaultAspect));
    s.aspect = aspect == 1 ? VideoAspect::Fill : VideoAspect::Auto;
    s.autoPlayNextEpisode = orDefault(
        [&] { return storage.getBool(playerAutoNextEpisode, defaultPlayerAutoNextEpisode); }, defaultPlayerAutoNextEpisode);
    s.preferHardwareDecoding =
        orDefault([&] { return storage.getBool(playerHwDecode, defaultPlayerHwDecode); }, defaultPlayerHwDecode);
    return s;
}

void PlayerSettingsNotifier::replace(const PlayerSettings &next)
{
    if (next == m_value)
        return;
    m_value = next;
    Q_EMIT changed();
}

QString PlayerSettingsNotifier::setBufferSeconds(int seconds)
{
    return attempt([&] {
        m_storage.setSetting(SettingsKeys::playerBufferSeconds, qint64(seconds));
        replace(m_value.copyWith(std::nullopt, std::nullopt, seconds));
    });
}

QString PlayerSettingsNotifier::setAspect(int aspectIndex)
{
    return attempt([&] {
        const VideoAspect aspect = aspectIndex == 1 ? VideoAspect::Fill : VideoAspect::Auto;
        m_storage.setSetting(SettingsKeys::playerDefaultAspect, qint64(aspect));
        replace(m_value.copyWith(aspect));
    });
}

QString PlayerSettingsNotifier::setAutoPlayNextEpisode(bool value)
{
    return attempt([&] {
        m_storage.setSetting(SettingsKeys::playerAutoNextEpisode, value);
        replace(m_value.copyWith(std::nullopt, value));
    });
}

QString PlayerSettingsNotifier::setPreferHardwareDecoding(bool value)
{
    return attempt([&] {
        m_storage.setSetting(SettingsKeys::playerHwDecode, value);
        replace(m_value.copyWith(std::nullopt, std::nullopt, std::nullopt, value));
    });
}
