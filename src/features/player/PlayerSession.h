#pragma once

#include "data/models/PlayerRequest.h"
#include "data/models/ProgrammeGuide.h"
#include "data/models/PlayerSettings.h"
#include "player/PlayerTrack.h"

struct ActiveSource;

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class ActiveSourceNotifier;
class ChannelNumberEntry;
class LiveChannelHistory;
class RecordListModelBase;
class ContinueWatchingNotifier;
class PlayerEngine;
class PlayerSettingsNotifier;

Q_MOC_INCLUDE("player/PlayerEngine.h")
Q_MOC_INCLUDE("state/local/ActiveSourceNotifier.h")
Q_MOC_INCLUDE("state/local/ContinueWatchingNotifier.h")
Q_MOC_INCLUDE("state/local/PlayerSettingsNotifier.h")
Q_MOC_INCLUDE("state/core/RecordListModel.h")
Q_MOC_INCLUDE("state/player/ChannelNumberEntry.h")
Q_MOC_INCLUDE("state/player/LiveChannelHistory.h")

// The player screen's rules, apart from any picture: it owns the screen's one engine, tunes it,
// opens the request (resuming paused at a saved position and correcting a stream that jumps
// back right after), mirrors the engine's values, saves progress, reports errors in plain
// words, goes on to the next episode and releases everything when the screen goes.
//
//   PlayerSession {
//       request: screen.request               // a PlayerRequest, as the route carried it
//       activeSource: ActiveSourceState
//       continueWatching: ContinueWatchingState
//       playerSettings: PlayerSettingsState
//       onExitRequested: Router.pop()
//   }
//
// In QML it starts when the element is complete; C++ callers call start().
class PlayerSession : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    Q_PROPERTY(QVariant request READ requestValue WRITE setRequestValue NOTIFY requestChanged)
    Q_PROPERTY(ActiveSourceNotifier *activeSource READ activeSource WRITE setActiveSource)
    Q_PROPERTY(ContinueWatchingNotifier *continueWatching READ continueWatching WRITE setContinueWatching)
    Q_PROPERTY(PlayerSettingsNotifier *playerSettings READ playerSettings WRITE setPlayerSettings)
    Q_PROPERTY(LiveChannelHistory *channelHistory READ channelHistory WRITE setChannelHistory)

    Q_PROPERTY(PlayerEngine *engine READ engine NOTIFY engineChanged)
    Q_PROPERTY(QString title READ title NOTIFY requestChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY requestChanged)
    // A live channel playing live (not a programme from its archive).
    Q_PROPERTY(bool isLive READ isLive NOTIFY requestChanged)
    // A programme from the channel's archive: the top bar's line "Channel — Programme (catch-up)"
    // and its date and time; the seek bar spans the programme.
    Q_PROPERTY(bool isCatchup READ isCatchup NOTIFY requestChanged)
    Q_PROPERTY(QString catchupTitle READ catchupTitle NOTIFY requestChanged)
    Q_PROPERTY(QString catchupTime READ catchupTime NOTIFY requestChanged)
    // How many days back the channel's archive reaches; 0 without one.
    Q_PROPERTY(int archiveDays READ archiveDays NOTIFY requestChanged)
    Q_PROPERTY(bool hasNextEpisode READ hasNextEpisode NOTIFY requestChanged)
    Q_PROPERTY(int channelCount READ channelCount NOTIFY requestChanged)
    // A live channel with more than one channel to step through: stepping, the switcher and
    // the centre's channel buttons need it.
    Q_PROPERTY(bool liveWithChannelList READ liveWithChannelList NOTIFY requestChanged)
    // The request's channels, for the channel list sheet.
    Q_PROPERTY(RecordListModelBase *channels READ channelsModel CONSTANT)
    Q_PROPERTY(QString currentChannelId READ currentChannelId NOTIFY requestChanged)
    // The playing live channel's number; 0 without one.
    Q_PROPERTY(int channelNumber READ channelNumber NOTIFY requestChanged)
    Q_PROPERTY(QVariant currentCategoryId READ currentCategoryId NOTIFY requestChanged)
    // The playing live channel as a favorite reference (empty without a channel record).
    Q_PROPERTY(QVariantMap liveFavoriteRef READ liveFavoriteRef NOTIFY requestChanged)
    Q_PROPERTY(QString liveFavoriteKey READ liveFavoriteKey NOTIFY requestChanged)

    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)   // microseconds
    Q_PROPERTY(qint64 duration READ duration NOTIFY durationChanged)   // microseconds
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY mutedChanged)
    Q_PROPERTY(bool controlsVisible READ controlsVisible WRITE setControlsVisible NOTIFY controlsVisibleChanged)
    Q_PROPERTY(bool switcherOpen READ switcherOpen WRITE setSwitcherOpen NOTIFY switcherOpenChanged)
    Q_PROPERTY(QString fit READ fit NOTIFY fitChanged) // "auto" or "fill"
    Q_PROPERTY(bool hardwareDecoding READ hardwareDecoding NOTIFY engineChanged)
    Q_PROPERTY(bool closed READ isClosed NOTIFY closedChanged)
    // The controls' auto-hide is counting down.
    Q_PROPERTY(bool hideTimerActive READ hideTimerActive NOTIFY hideTimerActiveChanged)
    // The channel number being typed (live only).
    Q_PROPERTY(ChannelNumberEntry *numberEntry READ numberEntry CONSTANT)
    // There is a channel watched before this one to go back to.
    Q_PROPERTY(bool hasPreviousChannel READ hasPreviousChannel NOTIFY previousChannelChanged)
    Q_PROPERTY(int volume READ volume NOTIFY volumeChanged) // 0..100
    // A short line over the picture after a remote key (the volume, the chosen track); empty when none.
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)

public:
    // What a key does in the player; the screen carries out the parts that move focus or
    // change the window, the session the rest.
    enum KeyAction {
        KeyNotHandled,
        KeyOpenSwitcher,
        // Focus to the control above; with none, the previous channel.
        KeyFocusUpOrPreviousChannel,
        KeyPreviousChannel,
        KeyNextChannel,
        KeyShowControls,
        KeyTogglePlay,
        KeyToggleMute,
        KeyToggleFullScreen,
        // A digit of a channel number (live).
        KeyDigit,
        // Enter while a number is typed: tune now.
        KeyNumberEnter,
        // 0 alone: back to the channel watched before this one.
        KeyLastChannel,
        KeyPlay,
        KeyPause,
        // Leave the player, as Back does.
        KeyExit,
        KeyNextEpisode,
        KeyVolumeUp,
        KeyVolumeDown,
        // Show the controls with the programme on air.
        KeyShowInfo,
        KeyCycleSubtitle,
        KeyCycleAudio,
        KeyOpenTracks,
        // Live: the guide of the playing channel's category.
        KeyOpenGuide,
        // Catch-up: back to the channel's live stream.
        KeyReturnToLive,
    };
    Q_ENUM(KeyAction)

    struct KeyState {
        bool switcherOpen = false;
        bool controlsVisible = true;
        bool liveWithChannelList = false;
        bool isLive = false;
        bool hasNextEpisode = false;
        bool numberEntryActive = false;
        bool isCatchup = false;
    };

    // The keys that remotes and media keyboards send (play, stop, channel, volume, guide, ...),
    // apart from the arrows and select; KeyNotHandled for the others.
    static KeyAction remoteKeyActionFor(const KeyState &state, int key, bool autoRepeat);

    // The key map, for a key press: remote keys first (arrows, select), then the desktop
    // extras (Space, F, M) for keys the remote map leaves alone.
    static KeyAction keyActionFor(const KeyState &state, int key, bool autoRepeat);
    static bool isSelectKey(int key);
    // What a stream is opened with: the headers its playlist names for it, and the account's
    // own user agent where the playlist names none.
    static StreamHeaders streamHeadersFor(const PlayerRequest &request, const ActiveSource *source);

    // The engine for a buffer size in bytes; the session owns what it returns.
    using EngineFactory = std::function<PlayerEngine *(qint64 bufferBytes, QObject *parent)>;

    // How long each wait lasts, in milliseconds; tests shorten them.
    struct Timings {
        int openDeadlineMs = 25000;
        int durationWaitMs = 60000;
        int resumeGuardMs = 10000;
        int progressIntervalMs = 8000;
        // A stream that has opened and then waits for data this long while meant to play has
        // stopped (a live playlist that no longer advances never fails by itself): the
        // network time-out the session tunes libmpv with.
        int stallLimitMs = 20000;
        // The controls hide after this long without a control action.
        int hideControlsMs = 5000;
        // Catch-up: seeks and skips this close together open the archive once, at the last.
        int catchupSeekSettleMs = 400;
    };

    static constexpr int kResumeSlackSeconds = 5;
    static QString timeoutText() { return QStringLiteral("Connection timed out. The stream took too long to respond."); }
    static QString slowResumeText()
    {
        return QStringLiteral("Connection is too slow to resume this stream right now. Try again in a moment.");
    }
    static QString genericErrorText()
    {
        return QStringLiteral("Playback failed. This channel or stream may be temporarily unavailable.");
    }
    static QString refusedArchiveText() { return QStringLiteral("This programme is not available from the archive."); }

    explicit PlayerSession(QObject *parent = nullptr);
    ~PlayerSession() override;

    // seconds x 2,500,000 (about 20 Mbit/s), within 16 MiB .. 192 MiB.
    static qint64 estimateBufferBytes(int seconds);

    void setRequest(const PlayerRequest &request);
    const PlayerRequest &request() const { return m_request; }
    QVariant requestValue() const { return QVariant::fromValue(m_request); }
    void setRequestValue(const QVariant &value);

    // The state the session reads and writes; set before start().
    ActiveSourceNotifier *activeSource() const;
    void setActiveSource(ActiveSourceNotifier *notifier);
    ContinueWatchingNotifier *continueWatching() const;
    void setContinueWatching(ContinueWatchingNotifier *notifier);
    PlayerSettingsNotifier *playerSettings() const;
    void setPlayerSettings(PlayerSettingsNotifier *notifier);
    LiveChannelHistory *channelHistory() const;
    void setChannelHistory(LiveChannelHistory *history);
    // Test seams, before start().
    void setEngineFactory(EngineFactory factory) { m_engineFactory = std::move(factory); }
    void setTimings(const Timings &timings) { m_timings = timings; }
    // A monotonic clock in milliseconds for the resume guard.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // The time of day in UTC seconds, which archive addresses are built for.
    void setWallClock(std::function<qint64()> clock) { m_wallClock = std::move(clock); }
    // The programme of a channel that follows the one starting at `start`; by default the
    // account's full guide.
    using ProgrammeLookup = std::function<std::optional<GuideProgramme>(const QString &streamId, qint64 start)>;
    void setProgrammeLookup(ProgrammeLookup lookup) { m_programmeLookup = std::move(lookup); }

    PlayerEngine *engine() const { return m_engine; }
    QString title() const { return m_request.title; }
    QString subtitle() const { return m_request.subtitle.value_or(QString()); }
    bool isLive() const { return m_request.kind == ContentKind::Live && !m_request.catchup; }
    bool isCatchup() const { return m_request.catchup.has_value(); }
    QString catchupTitle() const;
    QString catchupTime() const;
    int archiveDays() const;
    bool hasNextEpisode() const { return m_request.nextEpisode().has_value(); }
    int channelCount() const { return m_request.channels ? int(m_request.channels->size()) : 0; }
    // Catch-up keeps the channel list: Up and Down leave it for the live neighbours.
    bool liveWithChannelList() const { return m_request.kind == ContentKind::Live && channelCount() > 1; }
    RecordListModelBase *channelsModel() const;
    QString currentChannelId() const { return m_request.channel ? m_request.channel->streamId : QString(); }
    int channelNumber() const { return isLive() && m_request.channel ? m_request.channel->number : 0; }
    QVariant currentCategoryId() const { return m_request.channel ? QVariant(m_request.channel->categoryId) : QVariant(); }
    QVariantMap liveFavoriteRef() const;
    QString liveFavoriteKey() const;

    qint64 position() const { return m_position; }
    qint64 duration() const { return m_duration; }
    bool playing() const { return m_playing; }
    bool buffering() const { return m_buffering; }
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    bool hasError() const { return m_errorMessage.has_value(); }
    bool muted() const { return m_muted; }
    bool controlsVisible() const { return m_controlsVisible; }
    void setControlsVisible(bool visible);
    bool switcherOpen() const { return m_switcherOpen; }
    void setSwitcherOpen(bool open);
    QString fit() const { return m_fit == VideoAspect::Fill ? QStringLiteral("fill") : QStringLiteral("auto"); }
    bool hardwareDecoding() const { return m_settings.preferHardwareDecoding; }
    bool isClosed() const { return m_closed; }
    bool hideTimerActive() const { return m_hideTimer.isActive(); }
    int hideTimerRemainingMs() const { return m_hideTimer.remainingTime(); }
    ChannelNumberEntry *numberEntry() const { return m_numberEntry; }
    bool hasPreviousChannel() const;
    int volume() const { return m_volume; }
    QString notice() const { return m_notice; }
    std::optional<qint64> resumeTarget() const { return m_resumeTarget; }

    // Creates the engine, tunes it and opens the request.
    Q_INVOKABLE void start();
    // Opens a request's stream; an earlier open still waiting takes no further step.
    void openMedia(const PlayerRequest &request);
    // Replaces the request whole and opens it (a channel switch, the next episode).
    void playRequest(const PlayerRequest &request);
    // "Retry": the current request again, from its own start position.
    Q_INVOKABLE void retry() { openMedia(m_request); }
    Q_INVOKABLE void setPlaying(bool play);
    // The control actions below also restart the controls' auto-hide.
    Q_INVOKABLE void togglePlaying();
    Q_INVOKABLE void seek(qint64 positionUs);
    // Seconds back (negative) or forward from the current position, never before 0.
    Q_INVOKABLE void seekBy(int seconds);
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void toggleFit();
    // One step through the channel list, wrapping at both ends.
    Q_INVOKABLE void nextChannel();
    Q_INVOKABLE void previousChannel();
    // Plays the channel at `row` of a live channel list model (the switcher's category), which
    // becomes the list to step through; closes the switcher.
    Q_INVOKABLE void switchToChannel(RecordListModelBase *channels, int row);
    // Plays the channel at `row` of the request's own list (the channel list sheet).
    Q_INVOKABLE void switchToListedChannel(int row);
    // Plays a live request made elsewhere (a channel typed by number), kept whole.
    Q_INVOKABLE void playLiveRequest(const QVariant &request);
    // Back to the channel watched before this one, with its list; again goes back again.
    Q_INVOKABLE void goToPreviousChannel();
    // Volume steps of 5, shown for a moment; a step up ends mute.
    Q_INVOKABLE void changeVolume(int delta);
    // The next audio or subtitle track ("audio", "subtitle"), after the last wrapping to the
    // first (subtitles pass through "Off"); its label is shown for a moment.
    Q_INVOKABLE void cycleTrack(const QString &type);
    // A new live request for the channel, the same list kept; nothing without an active source.
    void switchChannel(const LiveChannel &channel, const PlayerRequest::Channels &channels);

    // Catch-up: the channel's live stream again, the same list kept ("Live", the key L).
    Q_INVOKABLE void returnToLive();
    // Whether the programme on air from `start` to `stop` can start over from the archive.
    Q_INVOKABLE bool canStartOver(qint64 start, qint64 stop) const;
    // Live: the programme on air from its beginning, as catch-up ("From the beginning").
    Q_INVOKABLE bool startOver(qint64 start, qint64 stop, const QString &title);

    // The controls' visibility: a tap shows or hides them, and the auto-hide starts again.
    Q_INVOKABLE void toggleControls();
    // Starts the 5 seconds again while the controls show; stops them otherwise.
    Q_INVOKABLE void resetHideTimer();
    // The auto-hide's time is up now (tests drive the timer with this instead of waiting).
    Q_INVOKABLE void expireHideTimer();
    // Carries out the session's part of a key press and says what the key does.
    Q_INVOKABLE int handleKey(int key, bool autoRepeat);

    // Track selector rows of one type ("video", "audio", "subtitle"), each { trackId, label, marked }.
    Q_INVOKABLE QVariantList trackRows(const QString &type) const;
    Q_INVOKABLE void selectTrack(const QString &type, const QString &id);
    // A position or duration as the seek row shows it ("0:00", "1:02:03").
    Q_INVOKABLE QString timeText(qint64 micros) const;
    Q_INVOKABLE void setError(const QString &text);
    // Saves progress unless live or the duration is unknown; errors are not reported.
    void saveProgress(bool finished = false, bool refreshList = true);
    // Plays the given episode of the season in place; nothing without an active source.
    void playNext(const Episode &episode);
    Q_INVOKABLE void playNextEpisode();
    // A back request: closes the channel switcher, or leaves the player.
    Q_INVOKABLE void back();
    // Saves, stops the engine and asks the screen to close.
    Q_INVOKABLE void exitPlayer();
    // Releases everything; called when the screen goes (also by the destructor).
    Q_INVOKABLE void close();

    void classBegin() override {}
    void componentComplete() override { start(); }

Q_SIGNALS:
    void requestChanged();
    void engineChanged();
    void positionChanged();
    void durationChanged();
    void playingChanged();
    void bufferingChanged();
    void errorMessageChanged();
    void mutedChanged();
    void controlsVisibleChanged();
    void switcherOpenChanged();
    void fitChanged();
    void closedChanged();
    void hideTimerActiveChanged();
    void previousChannelChanged();
    void volumeChanged();
    void noticeChanged();
    // The screen should close (after exitPlayer).
    void exitRequested();

private:
    class Wait;

    void bindEngine();
    void applyPlaybackTuning(int step);
    void waitFor(quint64 generation, int timeoutMs, std::function<bool()> done,
                 std::function<void(bool reached)> then);
    bool superseded(quint64 generation) const { return m_closed || generation != m_openGeneration; }
    void resumeAfterOpen(quint64 generation, qint64 targetUs);
    void startPlayingResumed(quint64 generation, qint64 targetUs);
    void onPosition(qint64 positionUs);
    void onError(const QString &text);
    void onCompleted(bool completed);
    void onBuffering(bool buffering);
    // Starts the stall watch while the opened stream waits for data during play, else stops it.
    void watchForStall();
    void stepChannel(int delta);
    void rememberLiveChannel();
    // The account and series of an episode request.
    using SeriesKey = std::pair<QString, QString>;
    std::optional<SeriesKey> seriesKey() const;
    void rememberSeriesTrack(const PlayerTrack &track);
    // The tracks chosen earlier in the series, once the media's tracks are listed (once per open).
    void applySeriesTracks();
    QString accountId() const;
    void showNotice(const QString &text);
    void onHideTimeout();
    void setHideTimerRunning(bool run);
    bool streamHasOpened() const;
    qint64 now() const;
    qint64 wallNow() const;
    const ActiveSource *currentSource() const;
    // Catch-up: opens the programme again `offsetSeconds` into it.
    void reopenCatchupAt(qint64 offsetSeconds);
    // Catch-up: the programme has ended; the next one of the archive, or live once it is on air.
    void playAfterCatchup();
    std::optional<GuideProgramme> programmeAfter(const QString &streamId, qint64 start) const;
    // Catch-up: the first failure of an open, before anything played; true when it is handled.
    bool handleArchiveFailure(const QString &text);
    // Catch-up: the address form that opened is the account's form from now on.
    void rememberArchiveForm();
    void preferWorkingArchiveForm();
    void onEngineDuration(qint64 durationUs);

    void setPositionValue(qint64 value);
    void setDurationValue(qint64 value);
    void setPlayingValue(bool value);
    void setBufferingValue(bool value);

    PlayerRequest m_request;
    QPointer<ActiveSourceNotifier> m_activeSource;
    QPointer<ContinueWatchingNotifier> m_continueWatching;
    QPointer<PlayerSettingsNotifier> m_playerSettings;
    QPointer<LiveChannelHistory> m_history;
    QMetaObject::Connection m_historyConnection;
    ChannelNumberEntry *m_numberEntry = nullptr;
    QTimer m_noticeTimer;
    QString m_notice;
    int m_volume = 100;
    quint64 m_seriesTracksApplied = 0;
    EngineFactory m_engineFactory;
    Timings m_timings;
    std::function<qint64()> m_clock;
    std::function<qint64()> m_wallClock;
    ProgrammeLookup m_programmeLookup;
    // Catch-up: the open whose address failed (its later errors are the same failure), whether
    // the other Xtream form has been tried for this programme, and the open that moved on.
    quint64 m_archiveErrorGeneration = 0;
    bool m_archiveErrorHandled = false;
    bool m_alternateTried = false;
    quint64 m_catchupEndedGeneration = 0;
    // Catch-up: the moment a seek asked for (seconds into the programme), until it settles.
    std::optional<qint64> m_pendingCatchupSeek;
    QTimer m_catchupSeekTimer;
    QElapsedTimer m_monotonic;
    PlayerSettings m_settings;

    PlayerEngine *m_engine = nullptr;
    QList<QMetaObject::Connection> m_subscriptions;
    QTimer m_progressTimer;
    QTimer m_stallTimer;
    QTimer m_hideTimer;
    std::unique_ptr<RecordListModelBase> m_channelsModel;
    // The waits of the open in progress; replaced by every open.
    std::unique_ptr<QObject> m_waits;
    quint64 m_openGeneration = 0;
    bool m_started = false;
    bool m_closed = false;

    qint64 m_position = 0;
    qint64 m_duration = 0;
    bool m_playing = false;
    bool m_buffering = true;
    std::optional<QString> m_errorMessage;
    bool m_muted = false;
    bool m_controlsVisible = true;
    bool m_switcherOpen = false;
    VideoAspect m_fit = VideoAspect::Auto;

    std::optional<qint64> m_resumeTarget;
    bool m_resumeCorrected = false;
    std::optional<qint64> m_resumeGuardUntil; // on the session's clock, ms
};
