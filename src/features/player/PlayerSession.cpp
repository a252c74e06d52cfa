/*
 * Drives one engine through the life of a player screen: opens requests, mirrors the engine's
 * state into properties, maps keys to actions and saves progress. start() creates the engine,
 * binds its signals and runs a chain of property steps that ends in the first openMedia(). Later
 * changes of channel, episode or catch-up offset go through setRequest() and openMedia() on the
 * same engine. Each open raises m_openGeneration, and callbacks that belong to an open carry its
 * number, so late answers for an earlier stream are dropped. close() is final: it cuts the
 * engine's signals, disposes of the engine and saves from the values kept here.
 */
#include "features/player/PlayerSession.h"

#include "app/QmlContainer.h"
#include "features/player/CurrentPlayerSession.h"
#include "core/utils/Formatters.h"
#include "core/utils/Futures.h"
#include "core/utils/LanguageCodes.h"
#include "data/repositories/FavoritesRepository.h"
#include "features/player/TrackLabels.h"
#include "data/models/ContinueWatchingItem.h"
#include "player/MpvEngine.h"
#include "player/PlayerEngine.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/core/StateContext.h"
#include "state/guide/GuideStates.h"
#include "state/player/CatchupRequest.h"
#include "state/player/ChannelNumberEntry.h"
#include "state/player/LiveChannelHistory.h"
#include "state/local/ContinueWatchingNotifier.h"
#include "state/player/PlayerLauncher.h"
#include "state/local/PlayerSettingsNotifier.h"
#include "state/core/RecordRoles.h"

#include <QDateTime>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPlayerSession, "telvora.player.session")

namespace {

constexpr qint64 kMicrosPerSecond = 1000000;
// How long a remote key's notice (volume, track) stays over the picture.
constexpr int kNoticeMs = 1500;
// In points of the 0 to 100 scale that changeVolume() clamps to.
constexpr int kVolumeStep = 5;

// Integer division drops the fraction: 1999999 gives 1.
qint64 wholeSeconds(qint64 micros)
{
    return micros / kMicrosPerSecond;
}

// Tuning applied after the engine's defaults; a failure of one skips the rest of these.
struct TuningStep {
    const char *name;
    const char *value;
};
// applyPlaybackTuning() walks this table in order, so a step's place decides which others are
// skipped when it fails.
constexpr TuningStep kTuning[] = {
    {"force-seekable", "yes"},
    {"network-timeout", "20"},
    {"cache-on-disk", "no"},
};
// Doubles as the step number of hwdec, which follows the table: steps 0 to 2 are table rows, 3 is
// hwdec, and 4 opens the media.
constexpr int kTuningSteps = int(std::size(kTuning));

// A catch-up request's two Xtream address forms change places.
void swapArchiveForm(PlayerRequest &request)
{
    // The caller must have checked that both the catch-up and its alternate address exist, as both
    // are dereferenced. The address and queryForm have to change together, because
    // rememberArchiveForm() stores queryForm as the form that played. Swapping twice restores the
    // request.
    CatchupProgramme &programme = *request.catchup;
    std::swap(request.streamUrl, *programme.alternateUrl);
    programme.queryForm = !programme.queryForm;
}

// Unknown names give no type, and the callers then do nothing.
std::optional<PlayerTrack::Type> trackType(const QString &name)
{
    if (name == QLatin1String("video"))
        return PlayerTrack::Type::Video;
    if (name == QLatin1String("audio"))
        return PlayerTrack::Type::Audio;
    if (name == QLatin1String("subtitle"))
        return PlayerTrack::Type::Subtitle;
    return std::nullopt;
}

} // namespace

// One bounded wait of an open: ends when its condition holds after an engine event, or when
// its time runs out. It lives under the open's holder, so a newer open drops it unfired.
class PlayerSession::Wait : public QObject {
public:
    // The condition is first tested at the next engine event, not here. Where it may hold already,
    // the caller tests it before waiting, as the resume path of openMedia() and resumeAfterOpen()
    // do.
    Wait(QObject *holder, PlayerEngine *engine, int timeoutMs, std::function<bool()> done,
         std::function<void(bool reached)> then)
        : QObject(holder), m_done(std::move(done)), m_then(std::move(then))
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { finish(false); });
        m_timer.start(timeoutMs);
        auto check = [this] {
            if (m_done())
                finish(true);
        };
        connect(engine, &PlayerEngine::positionChanged, this, check);
        connect(engine, &PlayerEngine::durationChanged, this, check);
        connect(engine, &PlayerEngine::tracksChanged, this, check);
        connect(engine, &PlayerEngine::completedChanged, this, check);
        connect(engine, &PlayerEngine::playingChanged, this, check);
        connect(engine, &PlayerEngine::readyChanged, this, check);
        // The session's error handler runs first (it was connected first), so `done` sees it.
        connect(engine, &PlayerEngine::errorOccurred, this, check);
    }

    void finish(bool reached)
    {
        // deleteLater() leaves the object alive until control returns to the event loop, so
        // another engine event can still arrive; the flag keeps the result from being reported
        // twice.
        if (m_finished)
            return;
        m_finished = true;
        m_timer.stop();
        deleteLater();
        // What follows may start a newer open, which deletes this wait at once.
        auto then = std::move(m_then);
        // Called through the local because m_then would otherwise be destroyed during its own
        // call. No member may be touched after this line.
        then(reached);
    }

private:
    QTimer m_timer;
    std::function<bool()> m_done;
    std::function<void(bool)> m_then;
    bool m_finished = false;
};

// Timers are wired here but not started, and the engine is created only in start(), so the
// request, the notifiers and the other inputs can be set in between.
PlayerSession::PlayerSession(QObject *parent)
    : QObject(parent), m_numberEntry(new ChannelNumberEntry(this)), m_channelsModel(std::make_unique<LiveChannelListModel>())
{
    m_monotonic.start();
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(kNoticeMs);
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] {
        m_notice.clear();
        Q_EMIT noticeChanged();
    });
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &PlayerSession::onHideTimeout);
    // Neither finished nor a list refresh: the periodic save goes through saveProgressSilently().
    connect(&m_progressTimer, &QTimer::timeout, this, [this] { saveProgress(false, false); });
    m_catchupSeekTimer.setSingleShot(true);
    connect(&m_catchupSeekTimer, &QTimer::timeout, this, [this] {
        if (!m_pendingCatchupSeek)
            return;
        // Copied out and cleared before the reopen: while it is set, onPosition() holds back
        // positions and seekBy() counts from it.
        const qint64 offset = *m_pendingCatchupSeek;
        m_pendingCatchupSeek.reset();
        reopenCatchupAt(offset);
    });
    m_stallTimer.setSingleShot(true);
    connect(&m_stallTimer, &QTimer::timeout, this, [this] {
        // Tested again at the end of the wait, so a stream that has stopped buffering, was paused
        // or already shows an error does not get the time-out text.
        if (!m_closed && !m_errorMessage && m_engine && m_engine->buffering() && m_engine->playing())
            setError(timeoutText());
    });
}

PlayerSession::~PlayerSession()
{
    // Returns at once if the session was closed before; otherwise the last progress is saved and
    // the engine disposed of here.
    close();
}

// Bytes for the wanted seconds, held between 16 and 192 MiB. 10 s gives 25000000; 5 s would be
// 12500000 and is raised to 16777216; 100 s would be 250000000 and is cut to 201326592.
qint64 PlayerSession::estimateBufferBytes(int seconds)
{
    constexpr qint64 kBytesPerSecond = 2500000;
    constexpr qint64 kMin = 16 * 1024 * 1024;
    constexpr qint64 kMax = 192 * 1024 * 1024;
    return std::clamp(qint64(seconds) * kBytesPerSecond, kMin, kMax);
}

// Stores the request and resets what belonged to the one before, but opens nothing: openMedia()
// has to follow for the stream to change. A seek still waiting to settle is dropped, since its
// offset counts within the old programme.
void PlayerSession::setRequest(const PlayerRequest &request)
{
    m_request = request;
    // Has to be cleared before preferWorkingArchiveForm(), which leaves a request alone once its
    // alternate has been tried.
    m_alternateTried = false;
    m_pendingCatchupSeek.reset();
    m_catchupSeekTimer.stop();
    preferWorkingArchiveForm();
    // The cast holds because the constructor creates this model as a LiveChannelListModel.
    static_cast<LiveChannelListModel *>(m_channelsModel.get())->setItems(m_request.channels);
    Q_EMIT requestChanged();
}

// Takes either a PlayerRequest or a map built in QML; a value of another type is ignored and the
// current request stays.
void PlayerSession::setRequestValue(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<PlayerRequest>())
        setRequest(value.value<PlayerRequest>());
    else if (value.metaType() == QMetaType::fromType<QVariantMap>())
        setRequest(PlayerRequest::fromMap(value.toMap()));
}

ActiveSourceNotifier *PlayerSession::activeSource() const
{
    return m_activeSource;
}

void PlayerSession::setActiveSource(ActiveSourceNotifier *notifier)
{
    m_activeSource = notifier;
}

ContinueWatchingNotifier *PlayerSession::continueWatching() const
{
    return m_continueWatching;
}

void PlayerSession::setContinueWatching(ContinueWatchingNotifier *notifier)
{
    m_continueWatching = notifier;
}

PlayerSettingsNotifier *PlayerSession::playerSettings() const
{
    return m_playerSettings;
}

void PlayerSession::setPlayerSettings(PlayerSettingsNotifier *notifier)
{
    m_playerSettings = notifier;
}

LiveChannelHistory *PlayerSession::channelHistory() const
{
    return m_history;
}

// A null history is allowed. The signal goes out for it as well, because hasPreviousChannel() then
// turns false.
void PlayerSession::setChannelHistory(LiveChannelHistory *history)
{
    if (history == m_history)
        return;
    disconnect(m_historyConnection);
    m_history = history;
    if (history)
        m_historyConnection = connect(history, &LiveChannelHistory::changed, this, &PlayerSession::previousChannelChanged);
    Q_EMIT previousChannelChanged();
}

QString PlayerSession::accountId() const
{
    const ActiveSource *source = currentSource();
    return source ? source->profile.id : QString();
}

// Null without a notifier or without an active source, so callers test the result before they
// build a request from it.
const ActiveSource *PlayerSession::currentSource() const
{
    return m_activeSource ? m_activeSource->current() : nullptr;
}

// Wall time in seconds since the epoch, for comparison with programme times. now() is a different
// clock, in milliseconds, and serves the guard window after a resume. Both can be replaced by a
// function.
qint64 PlayerSession::wallNow() const
{
    return m_wallClock ? m_wallClock() : QDateTime::currentSecsSinceEpoch();
}

// Channel "News" with programme "Weather" gives "News — Weather (catch-up)"; a blank programme
// title gives "News (catch-up)"; a request that is not catch-up gives an empty text.
QString PlayerSession::catchupTitle() const
{
    if (!m_request.catchup)
        return QString();
    if (m_request.catchup->title.trimmed().isEmpty())
        return m_request.title + QStringLiteral(" (catch-up)");
    return m_request.title + QStringLiteral(" \u2014 ") + m_request.catchup->title + QStringLiteral(" (catch-up)");
}

QString PlayerSession::catchupTime() const
{
    if (!m_request.catchup)
        return QString();
    const QDateTime start = QDateTime::fromSecsSinceEpoch(m_request.catchup->start).toLocalTime();
    const QDateTime end = QDateTime::fromSecsSinceEpoch(m_request.catchup->end).toLocalTime();
    return Formatters::calendarDate(start) + QStringLiteral(" \u00B7 ") + Formatters::clock12(start) +
           QStringLiteral("\u2013") + Formatters::clock12(end);
}

int PlayerSession::archiveDays() const
{
    return m_request.channel && m_request.channel->archive.exists() ? m_request.channel->archive.days : 0;
}

void PlayerSession::returnToLive()
{
    const ActiveSource *source = currentSource();
    if (!source || !m_request.catchup || m_closed)
        return;
    playRequest(liveRequestOf(*source, m_request));
    resetHideTimer();
}

// Asks the same builder as startOver(), without a channel list or title, and only looks at whether
// a request came back, so the offer and the action agree. A programme whose stop has been reached
// is refused.
bool PlayerSession::canStartOver(qint64 start, qint64 stop) const
{
    const ActiveSource *source = currentSource();
    const qint64 at = wallNow();
    if (!source || !isLive() || !m_request.channel || stop <= at)
        return false;
    return catchupRequest(*source, *m_request.channel, nullptr, start, stop, QString(), at).has_value();
}

// Passes the channel list on, unlike canStartOver(), so that stepping through channels still works
// from the catch-up request.
bool PlayerSession::startOver(qint64 start, qint64 stop, const QString &title)
{
    const ActiveSource *source = currentSource();
    const qint64 at = wallNow();
    if (!source || !isLive() || !m_request.channel || stop <= at || m_closed)
        return false;
    const std::optional<PlayerRequest> request =
        catchupRequest(*source, *m_request.channel, m_request.channels, start, stop, title, at);
    if (!request)
        return false;
    playRequest(*request);
    resetHideTimer();
    return true;
}

// Opens the same programme at another offset, clamped to what can be played. For a programme from
// 1000 to 4600 asked at time 2800, the last offset is 2800 - 1000 - 1 = 1799, so a seek to 3000
// lands on 1799; once the programme is over the last offset is 3599.
void PlayerSession::reopenCatchupAt(qint64 offsetSeconds)
{
    const ActiveSource *source = currentSource();
    if (!source || !m_request.catchup || m_closed)
        return;
    const CatchupProgramme &programme = *m_request.catchup;
    const qint64 at = wallNow();
    // Within the programme, and for one still on air not past what the archive holds yet.
    const qint64 last = std::max<qint64>(0, std::min(programme.end, at) - programme.start - 1);
    const std::optional<PlayerRequest> request =
        catchupRequestAt(*source, m_request, std::clamp<qint64>(offsetSeconds, 0, last), at);
    if (!request)
        return;
    // `programme` refers into m_request, which this replaces, so it must not be used from here on.
    // playRequest() is bypassed because the channel stays the same: a number being typed and the
    // channel history are left alone.
    setRequest(*request);
    openMedia(m_request);
}

// A lookup function, when set, replaces the guide entirely. Otherwise each layer may still be
// absent: no context, no guide state, or a guide without a value yet. The programme is returned as
// a copy, not as a pointer into the guide.
std::optional<GuideProgramme> PlayerSession::programmeAfter(const QString &streamId, qint64 start) const
{
    if (m_programmeLookup)
        return m_programmeLookup(streamId, start);
    StateContext *context = StateContext::current();
    if (!context || !context->guide)
        return std::nullopt;
    const auto &state = context->guide->guide()->state();
    if (!state.hasValue() || !state.value())
        return std::nullopt;
    if (const GuideProgramme *next = state.value()->nextAfter(streamId, start))
        return *next;
    return std::nullopt;
}

// Moves on from the programme that ended. With the time at 5000, a next programme that stopped at
// 4800 is opened from the archive, while one that stops at 5600 leads to the live stream. Live is
// also the way out when the guide knows no next programme or no archive request can be built for
// it.
void PlayerSession::playAfterCatchup()
{
    const ActiveSource *source = currentSource();
    if (!source || !m_request.catchup || !m_request.channel || m_closed)
        return;
    const qint64 at = wallNow();
    const std::optional<GuideProgramme> next = programmeAfter(m_request.channel->streamId, m_request.catchup->start);
    // Programmes that have ended play on from the archive; the one on air is live.
    if (next && next->stopUtc <= at) {
        if (const std::optional<PlayerRequest> request = catchupRequest(
                *source, *m_request.channel, m_request.channels, next->startUtc, next->stopUtc, next->title, at)) {
            playRequest(*request);
            return;
        }
    }
    playRequest(liveRequestOf(*source, m_request));
}

// Answers whether the error was dealt with here; false lets onError() show its text. The first
// error of an open decides, and its answer is kept under the open's generation. Only for catch-up
// requests, since m_request.catchup is dereferenced without a test.
bool PlayerSession::handleArchiveFailure(const QString &text)
{
    // Later errors of the same open are the same failure, already decided on.
    if (m_archiveErrorGeneration == m_openGeneration)
        return m_archiveErrorHandled;
    m_archiveErrorGeneration = m_openGeneration;
    // A failure once the programme plays, or one without an answer at all (refused, no route,
    // no name), keeps the player's usual texts.
    m_archiveErrorHandled = m_engine && !streamHasOpened() && !text.startsWith(QLatin1String("tcp:"));
    if (!m_archiveErrorHandled)
        return false;
    if (m_request.catchup->alternateUrl && !m_alternateTried) {
        m_alternateTried = true;
        // The stored request itself is switched, so that rememberArchiveForm() later records the
        // form that really played.
        swapArchiveForm(m_request);
        // After the failed file's last words, which belong to this open.
        const quint64 generation = m_openGeneration;
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                // A newer open or an exit in the meantime has raised the generation, and the retry
                // is then dropped.
                if (!superseded(generation))
                    openMedia(m_request);
            },
            Qt::QueuedConnection);
        return true;
    }
    setError(refusedArchiveText());
    return true;
}

// Called from setRequest() and again from start(). The second call changes nothing if the first
// one swapped, because queryForm then equals the remembered form. After a failed open has swapped
// the forms, m_alternateTried keeps this from swapping them back.
void PlayerSession::preferWorkingArchiveForm()
{
    // The archive form that played last on this account goes first.
    if (m_request.catchup && m_request.catchup->alternateUrl && m_playerSettings && !m_alternateTried &&
        m_playerSettings->archiveQueryForm(accountId()) != m_request.catchup->queryForm)
        swapArchiveForm(m_request);
}

// Called once a catch-up stream has opened without an error. With a single address there is no
// choice to remember.
void PlayerSession::rememberArchiveForm()
{
    if (m_request.catchup && m_request.catchup->alternateUrl && m_playerSettings)
        m_playerSettings->setArchiveQueryForm(accountId(), m_request.catchup->queryForm);
}

void PlayerSession::onEngineDuration(qint64 durationUs)
{
    // An archive stream's own length is not the programme's: the seek bar spans the programme.
    if (!m_request.catchup)
        setDurationValue(durationUs);
}

void PlayerSession::rememberLiveChannel()
{
    // A programme from the archive is still time spent on the channel.
    if (m_request.kind != ContentKind::Live || !m_request.channel || m_closed)
        return;
    // The list goes into the history along with the channel; goToPreviousChannel() hands it back,
    // so channel stepping continues in the list the channel was watched from.
    if (m_history)
        m_history->watched(accountId(), *m_request.channel, m_request.channels);
    if (m_playerSettings)
        m_playerSettings->setLastChannel(accountId(), m_request.channel->streamId);
}

// An entry for the channel already playing does not count, as there would be nowhere to go. If the
// request names no channel, an entry is enough.
bool PlayerSession::hasPreviousChannel() const
{
    if (!m_history || m_request.kind != ContentKind::Live)
        return false;
    const auto previous = m_history->previous(accountId());
    return previous && (!m_request.channel || previous->channel.streamId != m_request.channel->streamId);
}

void PlayerSession::goToPreviousChannel()
{
    if (!hasPreviousChannel())
        return;
    // A copy, since switching calls watched() on the same history.
    const LiveChannelHistory::Entry previous = *m_history->previous(accountId());
    switchChannel(previous.channel, previous.channels);
    resetHideTimer();
}

// Stricter than setRequestValue(): a map is not accepted, and a request that is not live or has no
// address is ignored.
void PlayerSession::playLiveRequest(const QVariant &request)
{
    if (request.metaType() != QMetaType::fromType<PlayerRequest>())
        return;
    const PlayerRequest live = request.value<PlayerRequest>();
    if (live.kind == ContentKind::Live && !live.streamUrl.isEmpty())
        playRequest(live);
}

void PlayerSession::showNotice(const QString &text)
{
    m_notice = text;
    m_noticeTimer.start();
    Q_EMIT noticeChanged();
}

// From 98, a step of +5 gives 100. While muted, a step up also ends the mute, whereas a step down
// lowers the kept level and leaves the engine at 0.
void PlayerSession::changeVolume(int delta)
{
    if (m_closed || !m_engine)
        return;
    m_volume = std::clamp(m_volume + delta, 0, 100);
    const bool wasMuted = m_muted;
    if (delta > 0)
        m_muted = false;
    // m_volume and m_muted are set before this call, so the engine's own volumeChanged for this
    // level is recognised as an echo and ignored by the handler in bindEngine().
    m_engine->setVolume(m_muted ? 0 : m_volume);
    Q_EMIT volumeChanged();
    if (wasMuted != m_muted)
        Q_EMIT mutedChanged();
    showNotice(QStringLiteral("Volume %1").arg(m_volume));
}

// Selects the next track of the type and wraps round at the end. Video and unknown names are
// refused. The automatic entry is not a stop on the way, and "no" is one for subtitles only.
void PlayerSession::cycleTrack(const QString &type)
{
    const std::optional<PlayerTrack::Type> which = trackType(type);
    if (!which || *which == PlayerTrack::Type::Video || !m_engine || m_closed)
        return;
    const bool subtitles = *which == PlayerTrack::Type::Subtitle;
    // The media's own tracks, and for subtitles "Off" first.
    QList<PlayerTrack> choices;
    for (const PlayerTrack &track : m_engine->tracks().of(*which)) {
        if (track.id == QLatin1String("auto") || (track.id == QLatin1String("no") && !subtitles))
            continue;
        if (track.id == QLatin1String("no"))
            choices.prepend(track);
        else
            choices.append(track);
    }
    // A lone "Off" is nothing to cycle through. Returning here also ensures that the list is not
    // empty when its size is used as the divisor below.
    const bool hasOwn = std::any_of(choices.begin(), choices.end(),
                                    [](const PlayerTrack &t) { return t.id != QLatin1String("no"); });
    if (!hasOwn)
        return;
    const QString current = m_engine->currentTrack(*which).id;
    qsizetype at = -1;
    for (qsizetype i = 0; i < choices.size(); ++i) {
        if (choices[i].id == current)
            at = i;
    }
    // With subtitles Off, A, B the step from B is (2 + 1) % 3 = 0, back to Off. If the current
    // track is not among the choices, as with the automatic one, `at` is -1 and the step lands on
    // the first entry.
    const PlayerTrack next = choices[(at + 1) % choices.size()];
    m_engine->selectTrack(next);
    rememberSeriesTrack(next);
    const QString label = next.id == QLatin1String("no") ? QStringLiteral("Off")
                          : subtitles                   ? TrackLabels::subtitle(next)
                                                        : TrackLabels::audio(next);
    showNotice((subtitles ? QStringLiteral("Subtitles: ") : QStringLiteral("Audio: ")) + label);
    resetHideTimer();
}

qint64 PlayerSession::now() const
{
    return m_clock ? m_clock() : m_monotonic.elapsed();
}

// Runs once, and not after close(). The order matters: the texts to mask are set before a stream
// is opened, the signals are bound before the first property step, and applyPlaybackTuning(0)
// comes after both because its chain ends in the first openMedia().
void PlayerSession::start()
{
    if (m_started || m_closed)
        return;
    m_started = true;

    // Read once: a change on the settings screen counts from the next player screen.
    m_settings = m_playerSettings ? m_playerSettings->value() : PlayerSettings();
    if (m_fit != m_settings.aspect) {
        m_fit = m_settings.aspect;
        Q_EMIT fitChanged();
    }

    const qint64 bufferBytes = estimateBufferBytes(m_settings.bufferSeconds);
    // A factory, when set, supplies the engine in place of MpvEngine and gets the same buffer size
    // and parent.
    m_engine = m_engineFactory ? m_engineFactory(bufferBytes, this) : new MpvEngine(bufferBytes, true, this);
    // Stream URLs of an Xtream account carry its user name and password: neither may reach a
    // log line or the screen through one of libmpv's texts.
    if (const ActiveSource *source = m_activeSource ? m_activeSource->current() : nullptr; source && source->isXtream()) {
        QStringList secrets;
        if (!source->profile.username.isEmpty())
            secrets << source->profile.username;
        if (source->password && !source->password->isEmpty())
            secrets << *source->password;
        m_engine->setMaskedTexts(secrets);
    }
    Q_EMIT engineChanged();

    bindEngine();
    // QML may hand over the request before the settings it is read with.
    preferWorkingArchiveForm();
    // The first request is opened by the tuning chain and not by playRequest(), so its channel is
    // recorded here.
    rememberLiveChannel();
    m_progressTimer.start(m_timings.progressIntervalMs);
    resetHideTimer();
    applyPlaybackTuning(0);
    // The desktop's media controls follow the player screen that is open.
    if (AppContainer *app = qmlContainer(this))
        app->currentPlayer().open(this);
}

// The connections are collected so that exitPlayer() and close() can cut them before they stop the
// engine. onError() is connected here, before a Wait exists, so m_errorMessage is already set when
// a wait tests its condition on the same error.
void PlayerSession::bindEngine()
{
    PlayerEngine *e = m_engine;
    m_subscriptions << connect(e, &PlayerEngine::positionChanged, this, &PlayerSession::onPosition);
    m_subscriptions << connect(e, &PlayerEngine::durationChanged, this, &PlayerSession::onEngineDuration);
    m_subscriptions << connect(e, &PlayerEngine::playingChanged, this, &PlayerSession::setPlayingValue);
    m_subscriptions << connect(e, &PlayerEngine::bufferingChanged, this, &PlayerSession::onBuffering);
    m_subscriptions << connect(e, &PlayerEngine::playingChanged, this, &PlayerSession::watchForStall);
    m_subscriptions << connect(e, &PlayerEngine::errorOccurred, this, &PlayerSession::onError);
    m_subscriptions << connect(e, &PlayerEngine::logEntry, this,
                               [](const QString &prefix, const QString &level, const QString &text) {
                                   qCDebug(lcPlayerSession).noquote()
                                       << QStringLiteral("[PLAYER_LOG] t=%1 prefix=%2 level=%3 text=%4")
                                              .arg(QDateTime::currentMSecsSinceEpoch())
                                              .arg(prefix, level, text);
                               });
    m_subscriptions << connect(e, &PlayerEngine::completedChanged, this, &PlayerSession::onCompleted);
    m_subscriptions << connect(e, &PlayerEngine::tracksChanged, this, &PlayerSession::applySeriesTracks);
    // A level set from elsewhere (the media controls) is where the volume keys step from; the
    // 0 of the player's own mute is not a level.
    m_subscriptions << connect(e, &PlayerEngine::volumeChanged, this, [this](int level) {
        if (m_muted || level == m_volume)
            return;
        m_volume = std::clamp(level, 0, 100);
        Q_EMIT volumeChanged();
    });
}

// No key for anything but a series with an id; remembering and applying tracks then do nothing.
std::optional<PlayerSession::SeriesKey> PlayerSession::seriesKey() const
{
    if (m_request.kind != ContentKind::Series || !m_request.series || m_request.series->seriesId.isEmpty())
        return std::nullopt;
    return SeriesKey{accountId(), m_request.series->seriesId};
}

// Keeps language and title rather than the track id, since those are what applySeriesTracks()
// compares in the next file. Subtitles switched off are a choice worth keeping; the automatic
// entry and an audio choice of "none" are not stored.
void PlayerSession::rememberSeriesTrack(const PlayerTrack &track)
{
    const auto key = seriesKey();
    if (!key || !m_playerSettings || track.type == PlayerTrack::Type::Video || track.isAuto())
        return;
    const bool subtitle = track.type == PlayerTrack::Type::Subtitle;
    if (!subtitle && track.isNone())
        return;
    m_playerSettings->rememberSeriesTrack(key->first, key->second, subtitle,
                                          SeriesTrackMemory::Choice{track.language, track.title, track.isNone()});
}

// Runs at each change of the track list but acts once per open, so a track chosen by hand later is
// not overridden when the list changes again.
void PlayerSession::applySeriesTracks()
{
    const auto key = seriesKey();
    if (!key || !m_playerSettings || !m_engine || m_closed || m_seriesTracksApplied == m_openGeneration)
        return;
    const PlayerTracks &tracks = m_engine->tracks();
    // Until the media's own tracks are listed there is nothing to choose from.
    if (tracks.audio.size() <= 2 && tracks.subtitle.size() <= 2)
        return;
    // Marked before a track is selected, so a tracksChanged that follows from the selection finds
    // the work done.
    m_seriesTracksApplied = m_openGeneration;
    const auto entry = m_playerSettings->seriesTracks(key->first, key->second);
    if (!entry)
        return;
    const auto choose = [this](const QList<PlayerTrack> &list, const SeriesTrackMemory::Choice &choice) {
        if (choice.off) {
            for (const PlayerTrack &t : list) {
                if (t.isNone())
                    m_engine->selectTrack(t);
            }
            return;
        }
        // The same language and title, else the same language.
        const PlayerTrack *byLanguage = nullptr;
        // Stored as "eng" with title "Commentary": a list of eng "Main" and eng "Commentary" gives
        // the second, found by both. If only eng "Main" and eng "Stereo" exist, the first of them,
        // "Main", is taken after the loop.
        for (const PlayerTrack &t : list) {
            if (t.isAuto() || t.isNone() || t.language != choice.language)
                continue;
            if (t.title == choice.title) {
                m_engine->selectTrack(t);
                return;
            }
            if (!byLanguage)
                byLanguage = &t;
        }
        // With no stored language, the candidates are tracks that have no language either, which
        // says nothing about which is meant; then only the title match inside the loop counts.
        if (byLanguage && !choice.language.isEmpty())
            m_engine->selectTrack(*byLanguage);
    };
    if (entry->audio)
        choose(tracks.audio, *entry->audio);
    if (entry->subtitle)
        choose(tracks.subtitle, *entry->subtitle);
}

// Sets one property per call and calls itself with the next step when that property's future
// finishes. If step 1 fails, the chain goes on at 3 (hwdec), so step 2 is skipped; if step 3
// fails, it still goes on to 4. A failed property therefore does not keep the stream from opening,
// while closing the session ends the chain.
void PlayerSession::applyPlaybackTuning(int step)
{
    if (m_closed)
        return;
    if (step > kTuningSteps) {
        // A computer without a usable sound device still shows the picture: libmpv's "no
        // sound" error would otherwise cover a stream that plays. Lands before the open.
        m_engine->setProperty(QStringLiteral("audio-fallback-to-null"), QStringLiteral("yes"));
        // The preferred languages, in every form streams tag them with; the track selector and
        // a series' own choice still override them.
        m_engine->setProperty(QStringLiteral("alang"), LanguageCodes::mpvList(m_settings.audioLanguage));
        m_engine->setProperty(QStringLiteral("slang"), LanguageCodes::mpvList(m_settings.subtitleLanguage));
        openMedia(m_request);
        return;
    }
    const bool hwdecStep = step == kTuningSteps;
    const QString name = hwdecStep ? QStringLiteral("hwdec") : QString::fromLatin1(kTuning[step].name);
    const QString value = hwdecStep ? (m_settings.preferHardwareDecoding ? QStringLiteral("auto") : QStringLiteral("no"))
                                    : QString::fromLatin1(kTuning[step].value);
    Futures::whenFinished(m_engine->setProperty(name, value), this, [this, step, hwdecStep](QFuture<void> done) {
        bool ok = true;
        try {
            done.waitForFinished();
        } catch (...) {
            ok = false;
        }
        // A failed step of the first three skips the rest of them; a failed hwdec is ignored.
        applyPlaybackTuning(ok || hwdecStep ? step + 1 : kTuningSteps);
    });
}

// Takes any one sign as proof, because a live stream may have no duration and a position may still
// be 0 when the tracks are known. Requires m_engine.
bool PlayerSession::streamHasOpened() const
{
    if (m_engine->duration() > 0 || m_engine->position() > 0 || m_engine->completed())
        return true;
    const PlayerTracks &tracks = m_engine->tracks();
    // Every list starts with the automatic and none entries; a loaded file adds its own.
    return tracks.video.size() > 2 || tracks.audio.size() > 2 || tracks.subtitle.size() > 2;
}

// Calls `then` once at most: with true when the condition holds after an engine event, with false
// when the time runs out. It is not called when a newer open has taken over, either because the
// holder was deleted or because the generation no longer matches.
void PlayerSession::waitFor(quint64 generation, int timeoutMs, std::function<bool()> done,
                            std::function<void(bool reached)> then)
{
    if (!m_waits)
        m_waits = std::make_unique<QObject>();
    // Owned by the holder, which deletes it on reset unless finish() has already asked for
    // deletion.
    new Wait(m_waits.get(), m_engine, timeoutMs, std::move(done),
             [this, generation, then = std::move(then)](bool reached) {
                 if (!superseded(generation))
                     then(reached);
             });
}

// Raising the generation comes first, so answers still under way for the old stream are outdated
// before anything else changes. The visible state is then reset, even if there is no engine yet to
// open with. A request with a start position opens paused and goes through the resume steps;
// others play at once under the open deadline.
void PlayerSession::openMedia(const PlayerRequest &request)
{
    const quint64 generation = ++m_openGeneration;
    // The earlier open's waits end here, unfired.
    m_waits.reset();

    if (m_errorMessage) {
        m_errorMessage.reset();
        Q_EMIT errorMessageChanged();
    }
    setBufferingValue(true);
    // In catch-up both values span the programme and not the stream: with an offset of 600 the bar
    // stands at 600 s from the start, before the engine reports anything.
    setPositionValue(request.catchup ? request.catchup->offsetSeconds * kMicrosPerSecond : 0);
    setDurationValue(request.catchup ? request.catchup->lengthSeconds() * kMicrosPerSecond : 0);
    m_resumeTarget.reset();
    m_resumeCorrected = false;
    m_resumeGuardUntil.reset();
    m_stallTimer.stop();

    if (m_closed || !m_engine)
        return;

    const StreamHeaders headers = streamHeadersFor(request, m_activeSource ? m_activeSource->current() : nullptr);
    // An error ends a wait: libmpv's own text is already on screen and stays there.
    auto openedOrFailed = [this] { return m_errorMessage.has_value() || streamHasOpened(); };

    if (request.startPositionSeconds > 0) {
        const qint64 target = request.startPositionSeconds * kMicrosPerSecond;
        qCDebug(lcPlayerSession).noquote() << QStringLiteral("[RESUME] requested target=%1s").arg(wholeSeconds(target));
        // The last argument leaves it paused; playback begins in startPlayingResumed(), once the
        // length is known.
        m_engine->open(request.streamUrl, headers, target, false);
        // The open deadline covers the open itself, which the engine takes once it is ready;
        // from then on the stream has the whole duration wait to load and say how long it is,
        // so a slow server ends in the slow-resume text rather than the time-out.
        auto taken = [this] { return m_errorMessage.has_value() || m_engine->ready(); };
        // An engine that has served an earlier stream may be ready already, and a wait would first
        // test that at its next event.
        if (taken()) {
            resumeAfterOpen(generation, target);
            return;
        }
        waitFor(generation, m_timings.openDeadlineMs, taken, [this, generation, target](bool reached) {
            if (!reached) {
                setError(timeoutText());
                return;
            }
            resumeAfterOpen(generation, target);
        });
        return;
    }

    m_engine->open(request.streamUrl, headers, std::nullopt, true);
    waitFor(generation, m_timings.openDeadlineMs, openedOrFailed, [this](bool reached) {
        if (!reached) {
            setError(timeoutText());
            return;
        }
        // An error ends the wait as reached too, so only an open without one confirms the archive
        // form.
        if (!m_errorMessage && m_request.catchup)
            rememberArchiveForm();
        watchForStall(); // opened, but perhaps without any data yet
    });
}

// Second stage of a resume: waits for the stream's length. `proceed` ignores its argument and
// reads the duration itself, so an event and a time-out end in the same test, and a length still
// missing gives the slow-resume text.
void PlayerSession::resumeAfterOpen(quint64 generation, qint64 targetUs)
{
    if (m_errorMessage)
        return;
    auto known = [this] { return m_errorMessage.has_value() || m_engine->duration() > 0; };
    auto proceed = [this, generation, targetUs](bool) {
        if (m_errorMessage)
            return;
        const qint64 duration = m_engine->duration();
        qCDebug(lcPlayerSession).noquote()
            << QStringLiteral("[RESUME] duration resolved=%1 target=%2s player.state.position=%3s (before play())")
                   .arg(duration > 0 ? QString::number(wholeSeconds(duration)) + QLatin1Char('s') : QStringLiteral("nulls"))
                   .arg(wholeSeconds(targetUs))
                   .arg(wholeSeconds(m_engine->position()));
        if (duration <= 0) {
            setError(slowResumeText());
            return;
        }
        startPlayingResumed(generation, targetUs);
    };
    if (known()) {
        proceed(true);
        return;
    }
    waitFor(generation, m_timings.durationWaitMs, known, proceed);
}

// The target and its guard window are set before the pause is lifted, so that the first positions
// after it are already checked by onPosition(). The playing value follows only when the engine has
// taken the property and no newer open has begun.
void PlayerSession::startPlayingResumed(quint64 generation, qint64 targetUs)
{
    m_resumeTarget = targetUs;
    m_resumeCorrected = false;
    m_resumeGuardUntil = now() + m_timings.resumeGuardMs;
    Futures::whenFinished(m_engine->setProperty(QStringLiteral("pause"), QStringLiteral("no")), this,
                          [this, generation](QFuture<void> done) {
                              try {
                                  done.waitForFinished();
                              } catch (...) {
                                  return;
                              }
                              if (superseded(generation))
                                  return;
                              setPlayingValue(true);
                              watchForStall();
                              qCDebug(lcPlayerSession).noquote()
                                  << QStringLiteral("[RESUME] play() returned; player.state.position=%1s")
                                         .arg(wholeSeconds(m_engine->position()));
                          });
}

void PlayerSession::onPosition(qint64 positionUs)
{
    if (m_closed)
        return;
    // Some streams start at the resume point and fall back to the start once playing: one
    // correcting seek, only within the guard window after resuming.
    if (m_resumeTarget && !m_resumeCorrected) {
        // A position short of the target by more than kResumeSlackSeconds is sought back once.
        // After the window the next position drops the target, and later jumps are left alone.
        if (!m_resumeGuardUntil || now() <= *m_resumeGuardUntil) {
            if (positionUs < *m_resumeTarget - kResumeSlackSeconds * kMicrosPerSecond) {
                m_resumeCorrected = true;
                qCDebug(lcPlayerSession).noquote()
                    << QStringLiteral("[RESUME] correcting cascade reset: seeking back to %1s")
                           .arg(wholeSeconds(*m_resumeTarget));
                m_engine->seek(*m_resumeTarget);
            }
        } else {
            m_resumeTarget.reset();
        }
    }
    // The engine counts from where the archive stream was opened: with an offset of 600 s and an
    // engine position of 30 s, the programme stands at 630 s. A programme of 3600 s thus ends at
    // an engine position of 3000 s.
    if (m_request.catchup) {
        // Time since the programme's start; its end moves on to what follows.
        const qint64 programmeUs = m_request.catchup->offsetSeconds * kMicrosPerSecond + positionUs;
        // A seek waiting to settle shows where it goes.
        if (!m_pendingCatchupSeek)
            setPositionValue(programmeUs);
        // m_catchupEndedGeneration is shared with onCompleted(), so the programme's end by
        // position and the end of its stream lead to one move per open.
        if (programmeUs >= m_request.catchup->lengthSeconds() * kMicrosPerSecond &&
            m_catchupEndedGeneration != m_openGeneration) {
            m_catchupEndedGeneration = m_openGeneration;
            const quint64 generation = m_openGeneration;
            // Queued so that the next stream is not opened from inside the engine's
            // positionChanged signal.
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                    if (!superseded(generation))
                        playAfterCatchup();
                },
                Qt::QueuedConnection);
        }
    } else {
        setPositionValue(positionUs);
    }
    // A picture that moves is not stalled, whatever the buffering value says.
    if (m_stallTimer.isActive())
        m_stallTimer.start(m_timings.stallLimitMs);
}

void PlayerSession::onBuffering(bool buffering)
{
    setBufferingValue(buffering);
    watchForStall();
}

// A timer already running is left as it is, so repeated buffering signals do not prolong the wait.
// Nothing is timed until the stream has opened, as the open has its own deadline in openMedia(),
// and a paused stream is not counted as stalled.
void PlayerSession::watchForStall()
{
    const bool stalled = !m_closed && !m_errorMessage && m_engine && m_engine->buffering() && m_engine->playing()
                         && streamHasOpened();
    if (!stalled)
        m_stallTimer.stop();
    else if (!m_stallTimer.isActive())
        m_stallTimer.start(m_timings.stallLimitMs);
}

void PlayerSession::onError(const QString &text)
{
    if (m_closed)
        return;
    // The archive handling decides first: it may retry with the other address form or set a text
    // of its own.
    if (m_request.catchup && handleArchiveFailure(text))
        return;
    const QString shown = text.trimmed().isEmpty() ? genericErrorText() : text;
    qCDebug(lcPlayerSession).noquote() << QStringLiteral("[PLAYER_ERROR] raw=\"%1\" shown=\"%2\"").arg(text, shown);
    setError(shown);
}

void PlayerSession::onCompleted(bool completed)
{
    if (m_closed || !completed)
        return;
    if (m_request.catchup) {
        // The position may have announced the end already, in which case the move to what follows
        // is under way.
        if (m_catchupEndedGeneration != m_openGeneration) {
            m_catchupEndedGeneration = m_openGeneration;
            playAfterCatchup();
        }
        return;
    }
    // Has to come before playNext(), which replaces the request this progress belongs to.
    saveProgress(true);
    // A live stream has no end: reaching one means the source stopped sending.
    if (isLive()) {
        if (!m_errorMessage)
            setError(genericErrorText());
        return;
    }
    // Asked of the notifier at this moment and not taken from the copy made in start(), so a
    // change made during playback counts at once.
    const bool autoNext = m_playerSettings ? m_playerSettings->autoPlayNextEpisode() : m_settings.autoPlayNextEpisode;
    if (m_request.kind == ContentKind::Series && autoNext) {
        if (const std::optional<Episode> next = m_request.nextEpisode())
            playNext(*next);
    }
}

// m_playing follows only after the engine has taken the property. If that fails it stays as it
// was, and if another stream was opened meanwhile the answer is dropped.
void PlayerSession::setPlaying(bool play)
{
    if (m_closed || !m_engine)
        return;
    const quint64 generation = m_openGeneration;
    Futures::whenFinished(m_engine->setProperty(QStringLiteral("pause"), play ? QStringLiteral("no") : QStringLiteral("yes")),
                          this, [this, play, generation](QFuture<void> done) {
                              try {
                                  done.waitForFinished();
                              } catch (...) {
                                  return;
                              }
                              if (!superseded(generation))
                                  setPlayingValue(play);
                          });
}

void PlayerSession::togglePlaying()
{
    setPlaying(!m_playing);
    resetHideTimer();
}

void PlayerSession::seek(qint64 positionUs)
{
    // An archive stream is rarely seekable: the programme opens again from the new moment, once
    // the seeks settle (a held key or a drag would open a stream per step, and providers limit
    // connections per account).
    if (m_request.catchup) {
        const qint64 target = std::max<qint64>(0, positionUs);
        // Reopening works in whole seconds: 90500000 is shown as it is but opens at 90. Each
        // further seek restarts the timer, so only the last target is opened.
        m_pendingCatchupSeek = target / kMicrosPerSecond;
        setPositionValue(target);
        m_catchupSeekTimer.start(m_timings.catchupSeekSettleMs);
        resetHideTimer();
        return;
    }
    if (!m_closed && m_engine)
        m_engine->seek(std::max<qint64>(0, positionUs));
    resetHideTimer();
}

// With a seek to 90 s still settling, two skips of 30 give 120 and then 150, although the engine
// still plays at the old place. A result below 0 is raised to 0 by seek().
void PlayerSession::seekBy(int seconds)
{
    // Skips pressed one after another add up.
    const qint64 from = m_pendingCatchupSeek ? *m_pendingCatchupSeek * kMicrosPerSecond : m_position;
    seek(from + qint64(seconds) * kMicrosPerSecond);
}

// The engine is set to 0 while m_volume keeps the level to return to.
void PlayerSession::toggleMute()
{
    if (m_closed || !m_engine)
        return;
    m_muted = !m_muted;
    m_engine->setVolume(m_muted ? 0 : m_volume);
    Q_EMIT mutedChanged();
    resetHideTimer();
}

// Anything but Auto goes back to Auto. The change is for this session only; the stored setting is
// not touched.
void PlayerSession::toggleFit()
{
    m_fit = m_fit == VideoAspect::Auto ? VideoAspect::Fill : VideoAspect::Auto;
    Q_EMIT fitChanged();
    resetHideTimer();
}

void PlayerSession::nextChannel()
{
    stepChannel(+1);
    resetHideTimer();
}

void PlayerSession::previousChannel()
{
    stepChannel(-1);
    resetHideTimer();
}

// Wraps round at both ends: in a list of 5, -1 from index 0 gives ((0 - 1) % 5 + 5) % 5 = 4, and
// +1 from 4 gives 0. The added count is needed because % keeps the sign of a negative number. If
// the current channel is not in the list, nothing happens.
void PlayerSession::stepChannel(int delta)
{
    const PlayerRequest::Channels &channels = m_request.channels;
    if (!channels || channels->empty() || !m_request.channel)
        return;
    const QString &current = m_request.channel->streamId;
    const auto found = std::find_if(channels->begin(), channels->end(),
                                    [&current](const LiveChannel &c) { return c.streamId == current; });
    if (found == channels->end())
        return;
    const qint64 count = qint64(channels->size());
    const qint64 next = ((qint64(found - channels->begin()) + delta) % count + count) % count;
    switchChannel((*channels)[size_t(next)], channels);
}

// The request's own user agent wins; the account's is added only if the request has none.
StreamHeaders PlayerSession::streamHeadersFor(const PlayerRequest &request, const ActiveSource *source)
{
    if (request.headers.has(StreamHeaders::UserAgent) || !source || !source->profile.userAgent)
        return request.headers;
    return request.headers.with(StreamHeaders::UserAgent, *source->profile.userAgent);
}

void PlayerSession::switchChannel(const LiveChannel &channel, const PlayerRequest::Channels &channels)
{
    const ActiveSource *source = m_activeSource ? m_activeSource->current() : nullptr;
    if (!source || m_closed)
        return;
    // The one engine opens the new stream; an open still waiting for the last channel is
    // superseded, so holding a key never builds a queue of opens.
    playRequest(liveChannelRequest(*source, channel, channels));
}

void PlayerSession::switchToChannel(RecordListModelBase *channels, int row)
{
    const auto *model = dynamic_cast<LiveChannelListModel *>(channels);
    const LiveChannel *channel = model ? model->at(row) : nullptr;
    // The channel is looked up before the switcher closes. A model of another type or a row that
    // does not exist only closes the switcher.
    setSwitcherOpen(false);
    if (channel)
        switchChannel(*channel, model->items());
}

void PlayerSession::switchToListedChannel(int row)
{
    // A handle of its own on the list, because the switch replaces m_request while the row's
    // channel is in use.
    const PlayerRequest::Channels channels = m_request.channels;
    if (channels && row >= 0 && size_t(row) < channels->size())
        switchChannel((*channels)[size_t(row)], channels);
}

RecordListModelBase *PlayerSession::channelsModel() const
{
    return m_channelsModel.get();
}

QVariantMap PlayerSession::liveFavoriteRef() const
{
    if (!isLive() || !m_request.channel)
        return {};
    return toVariantMap(MediaRefs::fromLiveChannel(*m_request.channel));
}

QString PlayerSession::liveFavoriteKey() const
{
    return isLive() && m_request.channel ? MediaRef::favoriteKeyFor(ContentKind::Live, m_request.channel->streamId)
                                         : QString();
}

void PlayerSession::toggleControls()
{
    setControlsVisible(!m_controlsVisible);
    resetHideTimer();
}

// Stopping first makes hideTimerActiveChanged go out on a restart too; starting a timer that
// already runs would show no change. With the controls hidden or the session closed, it stays
// stopped.
void PlayerSession::resetHideTimer()
{
    setHideTimerRunning(false);
    if (m_controlsVisible && !m_closed)
        setHideTimerRunning(true);
}

// Ends the wait early with the same result as a time-out. The timer is stopped before the handler
// runs, so those who hear the signal read it as inactive, and a timer that is not running is left
// alone.
void PlayerSession::expireHideTimer()
{
    if (!m_hideTimer.isActive())
        return;
    m_hideTimer.stop();
    onHideTimeout();
}

void PlayerSession::onHideTimeout()
{
    // The single-shot timer is already inactive here, so setHideTimerRunning(false) would see no
    // change and stay silent; the signal has to be sent directly.
    Q_EMIT hideTimerActiveChanged();
    if (!m_closed)
        setControlsVisible(false);
}

void PlayerSession::setHideTimerRunning(bool run)
{
    const bool was = m_hideTimer.isActive();
    if (run)
        m_hideTimer.start(m_timings.hideControlsMs);
    else
        m_hideTimer.stop();
    if (was != m_hideTimer.isActive())
        Q_EMIT hideTimerActiveChanged();
}

bool PlayerSession::isSelectKey(int key)
{
    return key == Qt::Key_Select || key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Keys of a remote control, decided from the arguments alone. The order of the tests matters:
// volume comes before the repeat test, and digits and a confirming key come before the general
// keys.
PlayerSession::KeyAction PlayerSession::remoteKeyActionFor(const KeyState &state, int key, bool autoRepeat)
{
    // A held volume key goes on stepping; the other keys act once per press (a held channel
    // key would open a stream per repeat).
    if (key == Qt::Key_VolumeUp)
        return KeyVolumeUp;
    if (key == Qt::Key_VolumeDown)
        return KeyVolumeDown;
    if (autoRepeat)
        return KeyNotHandled;
    switch (key) {
    case Qt::Key_ChannelUp:
    case Qt::Key_MediaNext:
        // The same key means the next channel when there is a list to step through, and the next
        // episode when the content is not live and has one.
        if (state.liveWithChannelList)
            return KeyNextChannel;
        return !state.isLive && state.hasNextEpisode ? KeyNextEpisode : KeyNotHandled;
    case Qt::Key_ChannelDown:
    case Qt::Key_MediaPrevious:
        return state.liveWithChannelList ? KeyPreviousChannel : KeyNotHandled;
    default:
        break;
    }
    // 0 on its own goes back to the last channel; after a 1 it continues the number to 10.
    if (state.isLive && ChannelNumberEntry::digitOfKey(key) >= 0)
        return key == Qt::Key_0 && !state.numberEntryActive ? KeyLastChannel : KeyDigit;
    // Confirms a number only while one is being typed; at other times the key goes on to
    // keyActionFor().
    if (state.numberEntryActive && isSelectKey(key))
        return KeyNumberEnter;
    switch (key) {
    case Qt::Key_MediaPlay:
        return KeyPlay;
    case Qt::Key_MediaPause:
        return KeyPause;
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_Play:
        return KeyTogglePlay;
    case Qt::Key_MediaStop:
        return KeyExit;
    case Qt::Key_VolumeMute:
        return KeyToggleMute;
    case Qt::Key_Info:
        return KeyShowInfo;
    case Qt::Key_Subtitle:
        return KeyCycleSubtitle;
    case Qt::Key_AudioCycleTrack:
        return KeyCycleAudio;
    case Qt::Key_Menu:
        return KeyOpenTracks;
    case Qt::Key_Guide:
        return state.isLive ? KeyOpenGuide : KeyNotHandled;
    default:
        return KeyNotHandled;
    }
}

// Decides without acting, from its arguments alone; handleKey() carries the action out. Remote
// keys come first, then those that depend on whether the controls show, then the letter keys.
// KeyNotHandled leaves the key to the screen.
PlayerSession::KeyAction PlayerSession::keyActionFor(const KeyState &state, int key, bool autoRepeat)
{
    // The switcher's own focus traversal takes every key while it is open.
    if (state.switcherOpen)
        return KeyNotHandled;
    if (const KeyAction remote = remoteKeyActionFor(state, key, autoRepeat); remote != KeyNotHandled)
        return remote;
    // Key repeats are never the player's: a held Up or Down would open a stream per repeat,
    // and providers limit connections per account and block some that reconnect that fast.
    if (autoRepeat)
        return KeyNotHandled;

    // In catch-up Left belongs to the seek bar and the skip buttons.
    if (state.liveWithChannelList && !state.isCatchup && key == Qt::Key_Left)
        return KeyOpenSwitcher;
    if (state.controlsVisible) {
        // The focused control is activated by the standard activation.
        if (isSelectKey(key))
            return KeyNotHandled;
        if (state.liveWithChannelList && key == Qt::Key_Up)
            return KeyFocusUpOrPreviousChannel;
        if (state.liveWithChannelList && key == Qt::Key_Down)
            return KeyNextChannel;
    } else {
        // Up follows the list upwards to the previous channel, while the ChannelUp key goes to the
        // next one.
        if (state.liveWithChannelList && key == Qt::Key_Up)
            return KeyPreviousChannel;
        if (state.liveWithChannelList && key == Qt::Key_Down)
            return KeyNextChannel;
        if (isSelectKey(key) || key == Qt::Key_Right)
            return KeyShowControls;
    }
    switch (key) {
    case Qt::Key_Space:
        return KeyTogglePlay;
    case Qt::Key_M:
        return KeyToggleMute;
    case Qt::Key_F:
        return KeyToggleFullScreen;
    case Qt::Key_L:
        return state.isCatchup ? KeyReturnToLive : KeyNotHandled;
    default:
        return KeyNotHandled;
    }
}

// Carries out what the session can do itself and returns the action in each case, so the screen
// can do the rest and see whether the key was used.
int PlayerSession::handleKey(int key, bool autoRepeat)
{
    // Catch-up is still the channel's: digits and the guide key act as they do live.
    const bool channel = m_request.kind == ContentKind::Live;
    // Filled by position, so the order must match the declaration of KeyState. `channel` is what
    // the key tables read as isLive, which makes it true for catch-up as well.
    const KeyAction action = keyActionFor(KeyState{m_switcherOpen, m_controlsVisible, liveWithChannelList(), channel,
                                                   hasNextEpisode(), m_numberEntry->active(), isCatchup()},
                                          key, autoRepeat);
    switch (action) {
    case KeyDigit:
        m_numberEntry->pressDigit(ChannelNumberEntry::digitOfKey(key));
        break;
    case KeyNumberEnter:
        m_numberEntry->finish();
        break;
    case KeyLastChannel:
        goToPreviousChannel();
        break;
    case KeyPlay:
    case KeyPause:
        setPlaying(action == KeyPlay);
        resetHideTimer();
        break;
    case KeyExit:
        // Goes through back(), so with a number being typed the key only cancels the number.
        back();
        break;
    case KeyNextEpisode:
        playNextEpisode();
        break;
    case KeyVolumeUp:
    case KeyVolumeDown:
        changeVolume(action == KeyVolumeUp ? kVolumeStep : -kVolumeStep);
        break;
    case KeyShowInfo:
        // The info key only shows the controls; when they are visible already it restarts their
        // time instead of hiding them.
        if (!m_controlsVisible)
            toggleControls();
        else
            resetHideTimer();
        break;
    case KeyCycleSubtitle:
        cycleTrack(QStringLiteral("subtitle"));
        break;
    case KeyCycleAudio:
        cycleTrack(QStringLiteral("audio"));
        break;
    case KeyOpenSwitcher:
        setSwitcherOpen(true);
        break;
    case KeyPreviousChannel:
        previousChannel();
        break;
    case KeyNextChannel:
        nextChannel();
        break;
    case KeyShowControls:
        // This action is chosen only while the controls are hidden, so the toggle shows them.
        toggleControls();
        break;
    case KeyTogglePlay:
        togglePlaying();
        break;
    case KeyToggleMute:
        toggleMute();
        break;
    case KeyNotHandled:
    case KeyFocusUpOrPreviousChannel: // the screen knows where focus can go
    case KeyToggleFullScreen:         // and owns the window
    case KeyOpenTracks:               // and the sheets
    case KeyOpenGuide:                // and the way to the guide
    case KeyReturnToLive:             // and where focus goes before "Live" hides
        break;
    }
    return action;
}

QString PlayerSession::timeText(qint64 micros) const
{
    return Formatters::duration(wholeSeconds(micros));
}

QVariantList PlayerSession::trackRows(const QString &type) const
{
    const std::optional<PlayerTrack::Type> which = trackType(type);
    if (!which || !m_engine)
        return {};
    return TrackLabels::rows(*which, m_engine->tracks(), m_engine->currentTrack(*which), m_engine->pictureSize());
}

void PlayerSession::selectTrack(const QString &type, const QString &id)
{
    const std::optional<PlayerTrack::Type> which = trackType(type);
    if (!which || !m_engine || m_closed)
        return;
    for (const PlayerTrack &track : m_engine->tracks().of(*which)) {
        if (track.id == id) {
            // A copy, so that it does not depend on the engine's list, which is being iterated,
            // while the selection runs. An id that is not in the list selects nothing.
            const PlayerTrack chosen = track;
            m_engine->selectTrack(chosen);
            rememberSeriesTrack(chosen);
            return;
        }
    }
}

// The text stays until the next openMedia() clears it. The waits and the stall watch read it as a
// sign that this open has failed.
void PlayerSession::setError(const QString &text)
{
    if (m_closed)
        return;
    m_errorMessage = text;
    Q_EMIT errorMessageChanged();
}

// Works from the values kept here and not from the engine, so close() can call it after the engine
// is gone. Nothing is saved until a length of at least one second is known. With `finished`, a
// video of 5400 s is recorded at 5400, whatever the last position was.
void PlayerSession::saveProgress(bool finished, bool refreshList)
{
    const qint64 durationSeconds = wholeSeconds(m_duration);
    // Catch-up is live television: it never enters Continue Watching.
    if (m_request.catchup || m_request.progressKey.isEmpty() || durationSeconds <= 0 || !m_continueWatching)
        return;
    const ActiveSource *source = m_activeSource ? m_activeSource->current() : nullptr;

    ContinueWatchingItem item;
    item.key = m_request.progressKey;
    item.kind = m_request.kind;
    item.title = m_request.title;
    item.subtitle = m_request.subtitle;
    item.imageUrl = m_request.imageUrl;
    item.playbackId = PlaybackId::fromStreamUrl(m_request.streamUrl);
    item.containerExtension = m_request.containerExtension.value_or(QStringLiteral("mp4"));
    // Xtream stream URLs carry the account's secrets; those are built again from the id.
    item.directUrl = source && source->isM3u() ? m_request.streamUrl : QString();
    item.headers = m_request.headers;
    item.positionSeconds = finished ? durationSeconds : wholeSeconds(m_position);
    item.durationSeconds = durationSeconds;
    item.updatedAt = QDateTime::currentDateTime();
    if (m_request.series)
        item.seriesId = m_request.series->seriesId;
    item.season = m_request.seasonNumber;
    item.episodeNum = m_request.episodeNumber;
    // The destructor reaches this through close(), and an exception leaving a destructor would end
    // the program.
    try {
        if (refreshList)
            m_continueWatching->saveProgress(item);
        else
            m_continueWatching->saveProgressSilently(item);
    } catch (...) {
        // Not reported: the next periodic save tries again.
    }
}

void PlayerSession::playNext(const Episode &episode)
{
    const ActiveSource *source = m_activeSource ? m_activeSource->current() : nullptr;
    if (!source || m_closed)
        return;
    playRequest(nextEpisodeRequest(*source, m_request, episode));
}

void PlayerSession::playNextEpisode()
{
    if (const std::optional<Episode> next = m_request.nextEpisode())
        playNext(*next);
}

// The common way to another stream in the same session. setRequest() comes first because the later
// calls read m_request, and the stored request is opened rather than the argument, since its two
// archive addresses may have been swapped on the way in.
void PlayerSession::playRequest(const PlayerRequest &request)
{
    if (m_closed)
        return;
    setRequest(request);
    m_numberEntry->cancel();
    rememberLiveChannel();
    openMedia(m_request);
}

// Takes back one layer per press: a number being typed, then the open switcher, then the player
// itself.
void PlayerSession::back()
{
    if (m_numberEntry->cancel())
        return;
    if (m_switcherOpen) {
        setSwitcherOpen(false);
        return;
    }
    exitPlayer();
}

// Leaves the session open but silent: the engine is stopped and its signals are cut, while
// m_closed is set only by close(). That later call saves the same position again from the values
// kept here.
void PlayerSession::exitPlayer()
{
    if (m_closed)
        return;
    saveProgress();
    // The values stay as they were: stopping resets the engine's, and the save on close must
    // not record a position of 0.
    for (const auto &subscription : std::as_const(m_subscriptions))
        disconnect(subscription);
    m_subscriptions.clear();
    m_waits.reset();
    m_stallTimer.stop();
    m_catchupSeekTimer.stop();
    // Replies and queued reopens from before the exit no longer match and are dropped.
    ++m_openGeneration;
    if (m_engine) {
        // A stop that fails must not keep the viewer in the player: exitRequested still goes out.
        try {
            m_engine->stop();
        } catch (...) {
        }
    }
    Q_EMIT exitRequested();
}

// Does its work once. m_closed is set first, which turns away calls that arrive during the rest.
// The engine's signals are cut before dispose(), so nothing it reports on the way down can replace
// the position and length that saveProgress() then records.
void PlayerSession::close()
{
    if (m_closed)
        return;
    m_closed = true;
    ++m_openGeneration;
    m_waits.reset();
    m_progressTimer.stop();
    m_stallTimer.stop();
    m_catchupSeekTimer.stop();
    setHideTimerRunning(false);
    for (const auto &subscription : std::as_const(m_subscriptions))
        disconnect(subscription);
    m_subscriptions.clear();
    if (m_engine)
        m_engine->dispose();
    saveProgress();
    Q_EMIT closedChanged();
}

// Hiding stops the hide timer, but showing does not start it; toggleControls() does that with
// resetHideTimer().
void PlayerSession::setControlsVisible(bool visible)
{
    if (m_controlsVisible == visible)
        return;
    m_controlsVisible = visible;
    if (!visible)
        setHideTimerRunning(false);
    Q_EMIT controlsVisibleChanged();
    // Positions are published only while the controls show them; catch up now.
    if (visible)
        Q_EMIT positionChanged();
}

void PlayerSession::setSwitcherOpen(bool open)
{
    if (m_switcherOpen == open)
        return;
    m_switcherOpen = open;
    Q_EMIT switcherOpenChanged();
}

// The value is kept even while its signal is held back, since saveProgress() and seekBy() read it
// with the controls hidden too.
void PlayerSession::setPositionValue(qint64 value)
{
    if (m_position == value)
        return;
    m_position = value;
    if (m_controlsVisible)
        Q_EMIT positionChanged();
}

void PlayerSession::setDurationValue(qint64 value)
{
    // Refused once closed, so the length that the last save needs stays as it was.
    if (m_closed || m_duration == value)
        return;
    m_duration = value;
    Q_EMIT durationChanged();
}

void PlayerSession::setPlayingValue(bool value)
{
    if (m_closed || m_playing == value)
        return;
    m_playing = value;
    Q_EMIT playingChanged();
}

void PlayerSession::setBufferingValue(bool value)
{
    if (m_closed || m_buffering == value)
        return;
    m_buffering = value;
    Q_EMIT bufferingChanged();
}
