#pragma once

#include "data/models/PlayerSettings.h"

#include <QObject>

class StorageService;

// The user's playback preferences, read from the settings box once and written back on change.
class PlayerSettingsNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(int bufferSeconds READ bufferSeconds NOTIFY changed)
    Q_PROPERTY(int aspect READ aspectIndex NOTIFY changed)
    Q_PROPERTY(bool autoPlayNextEpisode READ autoPlayNextEpisode NOTIFY changed)
    Q_PROPERTY(bool preferHardwareDecoding READ preferHardwareDecoding NOTIFY changed)

public:
    explicit PlayerSettingsNotifier(StorageService &storage, QObject *parent = nullptr);

    const PlayerSettings &value() const { return m_value; }
    int bufferSeconds() const { return m_value.bufferSeconds; }
    int aspectIndex() const { return int(m_value.aspect); }
    bool autoPlayNextEpisode() const { return m_value.autoPlayNextEpisode; }
    bool preferHardwareDecoding() const { return m_value.preferHardwareDecoding; }

    // Each setter writes the store first and replaces the record only when that worked. Returns
    // the store's error text, empty on success.
    Q_INVOKABLE QString setBufferSeconds(int seconds);
    Q_INVOKABLE QString setAspect(int aspectIndex);
    Q_INVOKABLE QString setAutoPlayNextEpisode(bool value);
    Q_INVOKABLE QString setPreferHardwareDecoding(bool value);

    // A stored value of the wrong type, or an aspect index other than 0 or 1, gives the default.
    static PlayerSettings read(const StorageService &storage);

Q_SIGNALS:
    void changed();

private:
    void replace(const PlayerSettings &next);

    StorageService &m_storage;
    PlayerSettings m_value;
};
