#pragma once

#include "player/MpvCore.h"
#include "player/PlayerEngine.h"

#include <QList>
#include <QPromise>

#include <deque>
#include <functional>
#include <memory>

struct mpv_event;
struct mpv_node;

// The player engine over libmpv's client API. libmpv's events are taken from its queue on
// the UI thread: the wake-up callback only posts a queued call to drainEvents(). Operations
// wait, in the order issued, until libmpv reports idle-active and (when a video surface is
// to attach) the surface has created its render context: a file loaded earlier would play
// with its video disabled.
class MpvEngine : public PlayerEngine {
    Q_OBJECT

public:
    MpvEngine(qint64 bufferBytes, bool withSurface, QObject *parent = nullptr);
    ~MpvEngine() override;

    using PlayerEngine::open;
    void open(const QString &url, const StreamHeaders &headers, std::optional<qint64> startUs, bool play) override;
    void pause() override;
    void unpause() override;
    void seek(qint64 positionUs) override;
    void setVolume(int volume) override;
    void selectTrack(const PlayerTrack &track) override;
    QFuture<void> setProperty(const QString &name, const QString &value) override;
    void stop() override;
    void dispose() override;

    bool isDisposed() const { return !m_core; }
    // The handle the video surface renders from; null once disposed (or when creation failed).
    MpvCorePtr core() const { return m_core; }
    // Called by the video surface once its render context exists: video output goes to it.
    Q_INVOKABLE void attachSurface(bool hardwareDecoding);

    // The demuxer's lavf options for a url: the "file" protocol only for a local file, so that
    // a remote playlist cannot make the player read local files.
    static QString lavfOptionsFor(const QString &url);
    // The per-file options that open a stream with `headers`: the user agent and the referrer
    // through their own options, the other headers as "http-header-fields", whose list
    // separator (a comma) is escaped so that no value can add a header of its own; such a value
    // ending in a backslash is left out.
    static QList<std::pair<QByteArray, QByteArray>> fileOptionsFor(const StreamHeaders &headers);
    // The properties set on every new handle, in order (also used to compare with bare libmpv).
    static QList<std::pair<const char *, QString>> creationSettings(qint64 bufferBytes);

Q_SIGNALS:
    // The handle is being given up: a video surface frees its render context.
    void disposed();

private:
    Q_INVOKABLE void drainEvents();
    void handleEvent(const mpv_event &event);
    void handlePropertyChange(const char *name, const mpv_node *value);
    void handleHook(quint64 hookId, const char *name);
    void rebuildTracks(const mpv_node *list);
    void updatePictureSize(const mpv_node *params);

    // Runs the operation now when ready, otherwise once the engine becomes ready; an operation
    // still waiting at dispose runs with `live` false.
    void whenReady(std::function<void(bool live)> operation);
    void becomeReadyIfDone();
    void stopPlayback();

    // Synchronous libmpv requests, in the order issued; a failure becomes a log entry.
    void setString(const char *name, const QString &value);
    void command(const char *const *args); // null-terminated
    // Returns the playlist entry id of the loaded url, or -1.
    qint64 loadFile(const QString &url, const StreamHeaders &headers);
    void observeFileValues();
    void reportFailure(int code, const QString &request);

    MpvCorePtr m_core;
    qint64 m_bufferBytes;
    bool m_withSurface;
    bool m_idleActive = false;
    bool m_surfaceAttached = false;
    bool m_paused = true;
    std::optional<qint64> m_loadStartUs;
    std::deque<std::function<void(bool)>> m_pending;
    // Values of a file are taken only from the observation made when the file opened last
    // started, so that nothing of the previous file arrives after the values were reset.
    quint64 m_fileValuesGroup = 0;
    qint64 m_expectedEntry = -1;
    bool m_acceptFileValues = false;
    // An error was published for the file playing.
    bool m_fileFailed = false;
    // A seek was issued and playback has not restarted after it yet.
    bool m_seekLanding = false;
};
