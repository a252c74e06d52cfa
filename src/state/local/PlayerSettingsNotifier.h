#pragma once

#include "data/models/PlayerSettings.h"
#include "data/models/SeriesTrackMemory.h"

#include <QObject>
#include <QVariantList>

class StorageService;

// The user's playback preferences, read from the settings box once and written back on change.
class PlayerSettingsNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(int bufferSeconds READ bufferSeconds NOTIFY changed)
    Q_PROPERTY(int aspect READ aspectIndex NOTIFY changed)
    Q_PROPERTY(bool autoPlayNextEpisode READ autoPlayNextEpisode NOTIFY changed)
    Q_PROPERTY(bool preferHardwareDecoding READ preferHardwareDecoding NOTIFY changed)
    Q_PROPERTY(QString audioLanguage READ audioLanguage NOTIFY changed)
    Q_PROPERTY(QString subtitleLanguage READ subtitleLanguage NOTIFY changed)
    Q_PROPERTY(bool startWithLastChannel READ startWithLastChannel NOTIFY changed)
    // Each { code, name }, by name; for subtitles the screen adds "None" (code "").
    Q_PROPERTY(QVariantList languages READ languages CONSTANT)

public:
    explicit PlayerSettingsNotifier(StorageService &storage, QObject *parent = nullptr);

    const PlayerSettings &value() const { return m_value; }
    int bufferSeconds() const { return m_value.bufferSeconds; }
    int aspectIndex() const { return int(m_value.aspect); }
    bool autoPlayNextEpisode() const { return m_value.autoPlayNextEpisode; }
    bool preferHardwareDecoding() const { return m_value.preferHardwareDecoding; }
    QString audioLanguage() const { return m_value.audioLanguage; }
    QString subtitleLanguage() const { return m_value.subtitleLanguage; }
    bool startWithLastChannel() const { return m_value.startWithLastChannel; }
    QVariantList languages() const;
    Q_INVOKABLE static QString languageName(const QString &code);

    // Each setter writes the store first and replaces the record only when that worked. Returns
    // the store's error text, empty on success.
    Q_INVOKABLE QString setBufferSeconds(int seconds);
    Q_INVOKABLE QString setAspect(int aspectIndex);
    Q_INVOKABLE QString setAutoPlayNextEpisode(bool value);
    Q_INVOKABLE QString setPreferHardwareDecoding(bool value);
    // A code Qt does not know is refused (the store is left as it is); "" for subtitles is none.
    Q_INVOKABLE QString setAudioLanguage(const QString &code);
    Q_INVOKABLE QString setSubtitleLanguage(const QString &code);
    Q_INVOKABLE QString setStartWithLastChannel(bool value);

    // The live channel last watched: the account and the stream id; none when not known.
    struct LastChannel {
        QString accountId;
        QString streamId;
    };
    std::optional<LastChannel> lastChannel() const;
    // Records it; a store that cannot be written is not reported.
    void setLastChannel(const QString &accountId, const QString &streamId);

    // Whether the account's Xtream archive is to be asked in the query form first (the path form
    // failed there and the query form played); records the form that played last.
    bool archiveQueryForm(const QString &accountId) const;
    // A store that cannot be written is not reported.
    void setArchiveQueryForm(const QString &accountId, bool queryForm);

    // The tracks chosen during a series of an account; none when nothing was chosen.
    std::optional<SeriesTrackMemory::Entry> seriesTracks(const QString &accountId, const QString &seriesId) const;
    // Records a track chosen during a series; a store that cannot be written is not reported.
    void rememberSeriesTrack(const QString &accountId, const QString &seriesId, bool subtitle,
                             const SeriesTrackMemory::Choice &choice);

    // A stored value of the wrong type, or an aspect index other than 0 or 1, gives the default.
    static PlayerSettings read(const StorageService &storage);

Q_SIGNALS:
    void changed();

private:
    void replace(const PlayerSettings &next);

    StorageService &m_storage;
    PlayerSettings m_value;
};
