#pragma once

#include "core/network/StreamHeaders.h"
#include "player/PlayerTrack.h"

#include <QFuture>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

// A player engine: a few operations and the values they lead to. The values live here, so
// that an engine scripted by a test publishes them exactly as the real one does; derived
// engines change them only through the protected setters, which signal only real changes.
// Times are microseconds.
class PlayerEngine : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool completed READ completed NOTIFY completedChanged)
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)
    Q_PROPERTY(QSize pictureSize READ pictureSize NOTIFY pictureSizeChanged)
    Q_PROPERTY(QString subtitleText READ subtitleText NOTIFY subtitleTextChanged)
    Q_PROPERTY(QString secondarySubtitleText READ secondarySubtitleText NOTIFY subtitleTextChanged)
    Q_PROPERTY(PlayerTracks tracks READ tracks NOTIFY tracksChanged)
    Q_PROPERTY(PlayerTrack currentVideoTrack READ currentVideoTrack NOTIFY currentTracksChanged)
    Q_PROPERTY(PlayerTrack currentAudioTrack READ currentAudioTrack NOTIFY currentTracksChanged)
    Q_PROPERTY(PlayerTrack currentSubtitleTrack READ currentSubtitleTrack NOTIFY currentTracksChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(int volume READ volume NOTIFY volumeChanged)

public:
    explicit PlayerEngine(QObject *parent = nullptr);
    ~PlayerEngine() override;

    bool playing() const { return m_playing; }
    bool completed() const { return m_completed; }
    qint64 position() const { return m_position; }
    qint64 duration() const { return m_duration; }
    bool buffering() const { return m_buffering; }
    QSize pictureSize() const { return m_pictureSize; } // invalid: no picture
    QString subtitleText() const { return m_subtitleText; }
    QString secondarySubtitleText() const { return m_secondarySubtitleText; }
    const PlayerTracks &tracks() const { return m_tracks; }
    PlayerTrack currentTrack(PlayerTrack::Type type) const;
    PlayerTrack currentVideoTrack() const { return m_currentVideo; }
    PlayerTrack currentAudioTrack() const { return m_currentAudio; }
    PlayerTrack currentSubtitleTrack() const { return m_currentSubtitle; }
    bool ready() const { return m_ready; }
    int volume() const { return m_volume; } // 0..100, as the engine reports it

    // Texts (an account's user name and password) replaced by "****" in every log entry and
    // error this engine publishes: stream URLs carry both.
    void setMaskedTexts(const QStringList &texts);
    QString masked(QString text) const;

    void open(const QString &url, std::optional<qint64> startUs, bool play) { open(url, {}, startUs, play); }
    // `headers` apply to this stream only: the next open starts without them.
    virtual void open(const QString &url, const StreamHeaders &headers, std::optional<qint64> startUs, bool play) = 0;
    virtual void pause() = 0;
    virtual void unpause() = 0;
    virtual void seek(qint64 positionUs) = 0;
    virtual void setVolume(int volume) = 0; // 0..100
    virtual void selectTrack(const PlayerTrack &track) = 0;
    // Finishes once the engine is ready and the value was handed over; fails only after dispose.
    virtual QFuture<void> setProperty(const QString &name, const QString &value) = 0;
    virtual void stop() = 0;
    virtual void dispose() = 0;

Q_SIGNALS:
    void playingChanged(bool playing);
    void completedChanged(bool completed);
    void positionChanged(qint64 positionUs);
    void durationChanged(qint64 durationUs);
    void bufferingChanged(bool buffering);
    void tracksChanged();
    void currentTracksChanged();
    void pictureSizeChanged(QSize size);
    void subtitleTextChanged();
    void readyChanged(bool ready);
    void volumeChanged(int volume);
    // A seek has landed: playback goes on from positionUs.
    void seeked(qint64 positionUs);
    void logEntry(const QString &prefix, const QString &level, const QString &text);
    void errorOccurred(const QString &text);

protected:
    void setPlaying(bool playing);
    void setCompleted(bool completed);
    void setPosition(qint64 positionUs);
    void setDuration(qint64 durationUs);
    void setBuffering(bool buffering);
    void setPictureSize(QSize size);
    void setSubtitleTexts(const QString &main, const QString &secondary);
    void setTracks(const PlayerTracks &tracks);
    void setCurrentTrack(const PlayerTrack &track);
    void setReady(bool ready);
    void setVolumeValue(int volume);
    // Every value back to its initial state, signalling those that change.
    void resetValues();
    // The track lists and the current tracks back to their initial state.
    void resetTracks();
    // Texts of the stream being opened (its header values: a cookie can be a credential),
    // masked beside the account's until the next open replaces them.
    void setStreamMaskedTexts(const QStringList &texts);
    // Publish with the masked texts replaced.
    void publishLog(const QString &prefix, const QString &level, const QString &text);
    void publishError(const QString &text);

private:
    bool m_playing = false;
    bool m_completed = false;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    bool m_buffering = false;
    QSize m_pictureSize;
    QString m_subtitleText;
    QString m_secondarySubtitleText;
    PlayerTracks m_tracks;
    PlayerTrack m_currentVideo = PlayerTrack::automatic(PlayerTrack::Type::Video);
    PlayerTrack m_currentAudio = PlayerTrack::automatic(PlayerTrack::Type::Audio);
    PlayerTrack m_currentSubtitle = PlayerTrack::automatic(PlayerTrack::Type::Subtitle);
    bool m_ready = false;
    int m_volume = 100;
    void rebuildMaskedTexts();

    QStringList m_accountTexts;
    QStringList m_streamTexts;
    QStringList m_maskedTexts; // both, longest first
};
