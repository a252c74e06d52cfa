#pragma once

// An engine the test scripts: it records what the session asks of it and publishes the values
// a test hands it, exactly as the real engine publishes them.
#include "core/utils/Futures.h"
#include "player/PlayerEngine.h"

#include <QStringList>

class ScriptedEngine : public PlayerEngine {
public:
    // Ready at once, as the real engine is by the time its tuning has been handed over.
    explicit ScriptedEngine(QObject *parent = nullptr) : PlayerEngine(parent) { setReady(true); }

    struct Open {
        QString url;
        std::optional<qint64> startUs;
        bool play;
        StreamHeaders headers;
    };
    QList<Open> opens;
    QList<qint64> seeks;
    QStringList properties; // "name=value", in the order set
    QList<PlayerTrack> selected;
    QList<int> volumes;

    using PlayerEngine::open;
    void open(const QString &url, const StreamHeaders &headers, std::optional<qint64> startUs, bool play) override
    {
        opens.append({url, startUs, play, headers});
        resetValues();
    }
    void pause() override { setPlaying(false); }
    void unpause() override { setPlaying(true); }
    void seek(qint64 positionUs) override { seeks.append(positionUs); }
    void setVolume(int volume) override
    {
        volumes.append(volume);
        setVolumeValue(volume);
    }
    // A volume set from elsewhere (the media controls over the bus), as libmpv reports it.
    void reportVolume(int volume) { setVolumeValue(volume); }
    void selectTrack(const PlayerTrack &track) override
    {
        selected.append(track);
        setCurrentTrack(track);
    }
    QFuture<void> setProperty(const QString &name, const QString &value) override
    {
        properties << name + QLatin1Char('=') + value;
        if (name == QLatin1String("pause"))
            setPlaying(value == QLatin1String("no"));
        return Futures::readyVoid();
    }
    void stop() override { resetValues(); }
    void dispose() override {}

    // What libmpv would report.
    void loaded(qint64 positionUs)
    {
        PlayerTracks tracks;
        tracks.video.append(PlayerTrack{PlayerTrack::Type::Video, QStringLiteral("1"), {}, {}, {}, 640, 360, 25});
        setTracks(tracks);
        setPosition(positionUs);
    }
    void position(qint64 us) { setPosition(us); }
    void duration(qint64 us) { setDuration(us); }
    void tracks(const PlayerTracks &tracks) { setTracks(tracks); }
    void picture(QSize size) { setPictureSize(size); }
    void readiness(bool ready) { setReady(ready); }
};
