#include "player/MpvEngine.h"

#include "player/MpvProperties.h"
#include "player/PlayerLog.h"

#include <QUrl>

#include <mpv/client.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

// Reply ids of the observations: the engine's own state, and (from this id on, one id per
// started file) the values that belong to the file playing.
constexpr quint64 EngineValues = 1;
constexpr quint64 FirstFileValuesGroup = 100;

constexpr quint64 OnLoadHook = 1;
constexpr quint64 OnUnloadHook = 2;

// The engine's own prefix for the log entries of failed libmpv requests.
const QString OwnPrefix = QStringLiteral("telvora");

// These names are observed afresh for each started file and filtered by isFileValue(). A property
// that belongs to a file but is left out here would let a late value of the previous file through.
const char *const FileValues[] = {MpvName::TimePos, MpvName::Duration, MpvName::EofReached, MpvName::TrackList,
                                  MpvName::VideoParams, MpvName::SubText, MpvName::SecondarySubText};

bool isFileValue(const char *name)
{
    for (const char *value : FileValues)
        if (qstrcmp(value, name) == 0)
            return true;
    return false;
}

bool flagOf(const mpv_node *node)
{
    return node && node->format == MPV_FORMAT_FLAG && node->u.flag != 0;
}

// Takes both number formats, since whole numbers such as track ids come as integers and times as
// doubles. No value means absent or of another type, which callers must tell apart from 0.
std::optional<double> doubleOf(const mpv_node *node)
{
    if (!node)
        return std::nullopt;
    if (node->format == MPV_FORMAT_DOUBLE)
        return node->u.double_;
    if (node->format == MPV_FORMAT_INT64)
        return double(node->u.int64);
    return std::nullopt;
}

QString stringOf(const mpv_node *node)
{
    return node && node->format == MPV_FORMAT_STRING ? QString::fromUtf8(node->u.string) : QString();
}

// The result points into the map, so it must not be used after the map's contents are freed. A
// null or non-map node gives null, and the readers above accept null, so lookups can be nested
// without checks.
const mpv_node *member(const mpv_node *map, const char *key)
{
    if (!map || map->format != MPV_FORMAT_NODE_MAP)
        return nullptr;
    for (int i = 0; i < map->u.list->num; ++i)
        if (qstrcmp(map->u.list->keys[i], key) == 0)
            return &map->u.list->values[i];
    return nullptr;
}

// Cuts towards zero instead of rounding: 1.2345678 seconds become 1234567 microseconds.
qint64 microseconds(double seconds)
{
    return qint64(std::trunc(seconds * 1e6));
}

bool isLocalFile(const QString &url)
{
    if (url.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return true;
    // A bare path (or a drive letter) has no scheme of its own.
    return QUrl(url).scheme().size() <= 1;
}

// Decides which error entries mean that playback itself failed. Other ffmpeg errors, whose text
// does not begin with "tcp:" or "http:", are still logged but do not mark the file as failed.
bool isErrorPrefix(const QString &prefix, const QString &text)
{
    static const QStringList prefixes{QStringLiteral("file"), QStringLiteral("vd"), QStringLiteral("ad"),
                                      QStringLiteral("cplayer"), QStringLiteral("stream")};
    // libav's HTTP errors count too: a stream cut off by the server ("http: Stream ends
    // prematurely") is otherwise only an end of file, as if the media had finished.
    return prefixes.contains(prefix)
           || (prefix == QLatin1String("ffmpeg")
               && (text.startsWith(QLatin1String("tcp:")) || text.startsWith(QLatin1String("http:"))));
}

// Stopping: nothing loaded, nothing queued, nothing to play.
const char *const StopArgs[] = {"stop", nullptr};
const char *const ClearArgs[] = {"playlist-clear", nullptr};
const char *const PlayNoneArgs[] = {"playlist-play-index", "none", nullptr};

void wakeUp(void *context);

} // namespace

MpvEngine::MpvEngine(qint64 bufferBytes, bool withSurface, QObject *parent)
    : PlayerEngine(parent), m_bufferBytes(bufferBytes), m_withSurface(withSurface)
{
    mpv_handle *handle = mpv_create();
    if (!handle) {
        // Nothing is connected yet: the error is published from the event loop.
        QMetaObject::invokeMethod(
            this, [this] { publishError(QStringLiteral("The player could not start (is LC_NUMERIC set to \"C\"?).")); },
            Qt::QueuedConnection);
        return;
    }
    mpv_set_option_string(handle, MpvName::Vid, "no");
    const int initialised = mpv_initialize(handle);
    if (initialised < 0) {
        mpv_terminate_destroy(handle);
        const QString reason = QString::fromUtf8(mpv_error_string(initialised));
        QMetaObject::invokeMethod(
            this, [this, reason] { publishError(QStringLiteral("The player could not start: %1.").arg(reason)); },
            Qt::QueuedConnection);
        return;
    }
    m_core = std::make_shared<MpvCore>(handle);

    for (const auto &[name, value] : creationSettings(m_bufferBytes))
        setString(name, value);

    for (const char *name : {MpvName::Pause, MpvName::CoreIdle, MpvName::PausedForCache, MpvName::IdleActive,
                             MpvName::Volume})
        mpv_observe_property(handle, EngineValues, name, MPV_FORMAT_NODE);
    m_fileValuesGroup = FirstFileValuesGroup;
    for (const char *name : FileValues)
        mpv_observe_property(handle, m_fileValuesGroup, name, MPV_FORMAT_NODE);
    mpv_request_log_messages(handle, "error");
    mpv_hook_add(handle, OnLoadHook, MpvName::OnLoad, 0);
    mpv_hook_add(handle, OnUnloadHook, MpvName::OnUnload, 0);
    mpv_set_wakeup_callback(handle, wakeUp, this);
}

MpvEngine::~MpvEngine()
{
    // After an earlier dispose() this does nothing, as m_core is already null.
    dispose();
}

namespace {

void wakeUp(void *context)
{
    // Called on one of libmpv's threads: only post the drain to the engine's thread.
    auto *engine = static_cast<MpvEngine *>(context);
    // Several wake-ups can be posted before the first drain runs. That one empties the queue, and
    // the later ones find no event and return.
    QMetaObject::invokeMethod(engine, "drainEvents", Qt::QueuedConnection);
}

} // namespace

// The pairs are applied in order after mpv_initialize(), so an entry added here must be one that
// libmpv still accepts at run time. A refused one is reported by setString() and the rest still
// apply.
QList<std::pair<const char *, QString>> MpvEngine::creationSettings(qint64 bufferBytes)
{
    // The same size goes to the forward and the backward buffer, so 32 MiB here allows up to 64
    // MiB of buffered media.
    const QString buffer = QString::number(bufferBytes);
    // Two entries carry the engine's logic: "idle" keeps the core alive with no file, the state
    // readiness waits for, and "keep-open" holds a finished file open so that its end shows up as
    // eof-reached.
    return {
        {"idle", QStringLiteral("yes")},
        {MpvName::Pause, QStringLiteral("yes")},
        {"keep-open", QStringLiteral("yes")},
        {"audio-display", QStringLiteral("no")},
        {"network-timeout", QStringLiteral("5")},
        {"cache", QStringLiteral("yes")},
        {"cache-on-disk", QStringLiteral("yes")},
        {"hr-seek", QStringLiteral("yes")},
        {"hr-seek-framedrop", QStringLiteral("no")},
        {"subs-fallback", QStringLiteral("yes")},
        {"subs-with-matching-audio", QStringLiteral("yes")},
        {"osc", QStringLiteral("no")},
        {"osd-level", QStringLiteral("0")},
        {"sub-ass", QStringLiteral("no")},
        {"sub-visibility", QStringLiteral("no")},
        {"secondary-sub-visibility", QStringLiteral("no")},
        {MpvName::Vo, QStringLiteral("null")}, // until a video surface attaches
        {"scale", QStringLiteral("bilinear")},
        {"dscale", QStringLiteral("bilinear")},
        {"dither", QStringLiteral("no")},
        {"correct-downscaling", QStringLiteral("no")},
        {"linear-downscaling", QStringLiteral("no")},
        {"sigmoid-upscaling", QStringLiteral("no")},
        {"hdr-compute-peak", QStringLiteral("no")},
        {MpvName::DemuxerMaxBytes, buffer},
        {MpvName::DemuxerMaxBackBytes, buffer},
        // Remote until a local file is opened: see lavfOptionsFor().
        {MpvName::DemuxerLavfOptions, lavfOptionsFor(QStringLiteral("http://"))},
    };
}

QString MpvEngine::lavfOptionsFor(const QString &url)
{
    QStringList protocols{QStringLiteral("udp"), QStringLiteral("rtp"), QStringLiteral("tcp"),
                          QStringLiteral("tls"), QStringLiteral("data")};
    // With allowed_extensions=ALL a remote HLS playlist could name local files as segments.
    if (isLocalFile(url))
        protocols << QStringLiteral("file");
    protocols << QStringLiteral("http") << QStringLiteral("https") << QStringLiteral("crypto");
    // The brackets quote the whitelist: without them its commas would end the value and start new
    // options. For a remote URL the list is udp,rtp,tcp,tls,data,http,https,crypto; a local one
    // has file after data.
    return QStringLiteral("seg_max_retry=5,strict=experimental,allowed_extensions=ALL,protocol_whitelist=[%1]")
        .arg(protocols.join(QLatin1Char(',')));
}

// ---- operations ------------------------------------------------------------------------------

void MpvEngine::whenReady(std::function<void(bool)> operation)
{
    // No core means that the start failed or dispose() has run; the operation still gets its
    // answer, at once.
    if (!m_core) {
        operation(false);
        return;
    }
    // The queue must be empty too: an operation called while becomeReadyIfDone() is still working
    // through it goes to the end, so that, say, a pause() cannot overtake an open() asked for
    // earlier.
    if (ready() && m_pending.empty()) {
        operation(true);
        return;
    }
    m_pending.push_back(std::move(operation));
}

void MpvEngine::becomeReadyIfDone()
{
    // Called both when the core first reports idle and when the surface attaches. The two can come
    // in either order, and the later one gets past this test.
    if (ready() || !m_core || !m_idleActive || (m_withSurface && !m_surfaceAttached))
        return;
    setReady(true);
    // Each operation leaves the queue before it runs, because it may add others or dispose the
    // engine. The core is tested on every round for that second case.
    while (!m_pending.empty() && m_core) {
        auto operation = std::move(m_pending.front());
        m_pending.pop_front();
        operation(true);
    }
}

void MpvEngine::attachSurface(bool hardwareDecoding)
{
    if (!m_core)
        return;
    // Set directly and not through whenReady(): with a surface wanted, readiness waits for this
    // very call, so a queued one would never run.
    setString(MpvName::Vo, QStringLiteral("libmpv"));
    setString(MpvName::Hwdec, hardwareDecoding ? QStringLiteral("auto") : QStringLiteral("no"));
    setString(MpvName::Vid, QStringLiteral("auto"));
    m_surfaceAttached = true;
    becomeReadyIfDone();
}

void MpvEngine::open(const QString &url, const StreamHeaders &headers, std::optional<qint64> startUs, bool play)
{
    whenReady([this, url, headers, startUs, play](bool live) {
        if (!live)
            return;
        stopPlayback();
        resetValues();
        m_fileFailed = false;
        setString(MpvName::Pause, QStringLiteral("yes"));
        m_paused = true;
        m_loadStartUs = startUs;
        setString(MpvName::DemuxerLavfOptions, lavfOptionsFor(url));
        // A track chosen for one stream is not the next one's: libmpv keeps "aid" and "sid"
        // across files, which would override the preferred languages there.
        for (const char *track : {MpvName::Vid, MpvName::Aid, MpvName::Sid})
            setString(track, QStringLiteral("auto"));
        setStreamMaskedTexts(headers.values());
        m_expectedEntry = loadFile(url, headers);
        if (play) {
            setString(MpvName::Pause, QStringLiteral("no"));
            m_paused = false;
            setPlaying(true);
        }
        setString(MpvName::PlaylistPos, QStringLiteral("0"));
    });
}

void MpvEngine::pause()
{
    whenReady([this](bool live) {
        if (!live)
            return;
        // Known before libmpv reports it, so the idle core that follows is not taken for buffering.
        m_paused = true;
        setString(MpvName::Pause, QStringLiteral("yes"));
        setPlaying(false);
    });
}

void MpvEngine::unpause()
{
    whenReady([this](bool live) {
        if (!live)
            return;
        m_paused = false;
        setString(MpvName::Pause, QStringLiteral("no"));
        setPlaying(true);
    });
}

void MpvEngine::seek(qint64 positionUs)
{
    whenReady([this, positionUs](bool live) {
        if (!live)
            return;
        const QByteArray seconds = QByteArray::number(double(positionUs) / 1e6, 'f', 4);
        const char *args[] = {"seek", seconds.constData(), "absolute", nullptr};
        m_seekLanding = true;
        command(args);
        setCompleted(false);
    });
}

void MpvEngine::setVolume(int volume)
{
    whenReady([this, volume](bool live) {
        // Values outside 0 to 100 are clamped: 130 becomes 100.
        if (live)
            setString(MpvName::Volume, QString::number(qBound(0, volume, 100)));
    });
}

void MpvEngine::selectTrack(const PlayerTrack &track)
{
    whenReady([this, track](bool live) {
        if (!live)
            return;
        const char *property = track.type == PlayerTrack::Type::Video   ? MpvName::Vid
                               : track.type == PlayerTrack::Type::Audio ? MpvName::Aid
                                                                        : MpvName::Sid;
        // The last line of the old track would otherwise stay on screen until the new track
        // reports a text.
        if (track.type == PlayerTrack::Type::Subtitle)
            setSubtitleTexts({}, {});
        // The id is passed as text exactly as rebuildTracks() took it from libmpv's own track
        // list.
        setString(property, track.id);
        setCurrentTrack(track);
    });
}

QFuture<void> MpvEngine::setProperty(const QString &name, const QString &value)
{
    // QPromise can be moved but not copied, while std::function needs a copyable callable; the
    // shared pointer bridges the two.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    whenReady([this, promise, name, value](bool live) {
        if (!live) {
            // An operation still waiting at dispose() ends here, so the caller's future fails
            // instead of staying open for ever.
            promise->setException(std::make_exception_ptr(std::runtime_error("The player has been closed.")));
        } else {
            // Tuning may name options that this libmpv lacks: its answer is deliberately not checked.
            mpv_set_property_string(m_core->handle(), name.toUtf8().constData(), value.toUtf8().constData());
        }
        promise->finish();
    });
    return future;
}

void MpvEngine::stop()
{
    whenReady([this](bool live) {
        if (!live)
            return;
        stopPlayback();
        resetValues();
    });
}

void MpvEngine::dispose()
{
    // A second call, or one after a failed start, returns here and does not emit disposed().
    if (!m_core)
        return;
    // No event after this point: detach the wake-up first (libmpv waits for a running callback).
    mpv_set_wakeup_callback(m_core->handle(), nullptr, nullptr);
    // Taken out now but answered only after m_core is reset: an operation that calls whenReady()
    // from its answer is then refused at once and does not join a dead queue.
    auto waiting = std::move(m_pending);
    m_pending.clear();
    // Without events: not even a failed request is reported now.
    for (const char *const *args : {StopArgs, ClearArgs, PlayNoneArgs})
        mpv_command(m_core->handle(), const_cast<const char **>(args));
    // The handle goes with the last owner; a video surface still holding it frees its render
    // context first, on the render thread.
    m_core.reset();
    for (auto &operation : waiting)
        operation(false);
    Q_EMIT disposed();
}

void MpvEngine::stopPlayback()
{
    // Both are withdrawn before the commands go out, so nothing the old file still reports can
    // change the state. No playlist entry has the id -1.
    m_acceptFileValues = false;
    m_expectedEntry = -1;
    for (const char *const *args : {StopArgs, ClearArgs, PlayNoneArgs})
        command(args);
}

// ---- libmpv requests -------------------------------------------------------------------------

void MpvEngine::setString(const char *name, const QString &value)
{
    // A refused value is logged and the caller goes on, so one bad setting does not break off a
    // sequence such as open(). The caller must have checked that m_core is set.
    const int rc = mpv_set_property_string(m_core->handle(), name, value.toUtf8().constData());
    if (rc < 0)
        reportFailure(rc, QStringLiteral("set %1=%2").arg(QString::fromUtf8(name), value));
}

void MpvEngine::command(const char *const *args)
{
    const int rc = mpv_command(m_core->handle(), const_cast<const char **>(args));
    if (rc < 0) {
        QStringList words;
        // The list must end in a null pointer, both for libmpv and for this loop.
        for (const char *const *arg = args; *arg; ++arg)
            words << QString::fromUtf8(*arg);
        reportFailure(rc, words.join(QLatin1Char(' ')));
    }
}

QList<std::pair<QByteArray, QByteArray>> MpvEngine::fileOptionsFor(const StreamHeaders &headers)
{
    QList<std::pair<QByteArray, QByteArray>> options;
    if (headers.isEmpty())
        return options;
    // Values never hold control characters (StreamHeaders refuses them), so no line break can
    // reach the request; the user agent and referrer options are single values, commas and all.
    if (headers.has(StreamHeaders::UserAgent))
        options.append({QByteArrayLiteral("user-agent"), headers.value(StreamHeaders::UserAgent).toUtf8()});
    if (headers.has(StreamHeaders::Referer))
        options.append({QByteArrayLiteral("referrer"), headers.value(StreamHeaders::Referer).toUtf8()});
    QByteArrayList fields;
    for (const StreamHeaders::Field field : {StreamHeaders::Origin, StreamHeaders::Cookie}) {
        if (!headers.has(field))
            continue;
        QByteArray value = headers.value(field).toUtf8();
        // In libmpv's string lists "," separates entries and only a backslash right before a
        // comma escapes it. A value ending in a backslash would escape the separator after it:
        // no real origin or cookie does, so it is left out.
        if (value.endsWith('\\'))
            continue;
        value.replace(',', QByteArrayLiteral("\\,"));
        fields << StreamHeaders::nameOf(field).toUtf8() + ": " + value;
    }
    if (!fields.isEmpty())
        options.append({QByteArrayLiteral("http-header-fields"), fields.join(',')});
    return options;
}

qint64 MpvEngine::loadFile(const QString &url, const StreamHeaders &headers)
{
    // Named arguments keep the meaning of each one whatever position newer libmpv gives it.
    QByteArray urlBytes = url.toUtf8();
    char nameKey[] = "name", urlKey[] = "url", flagsKey[] = "flags", optionsKey[] = "options";
    char loadfile[] = "loadfile", replace[] = "replace";
    // Per-file options: libmpv restores the global values when the file ends, so the next
    // channel starts without this one's headers.
    QList<std::pair<QByteArray, QByteArray>> options = fileOptionsFor(headers);
    std::vector<mpv_node> optionValues(size_t(options.size()));
    std::vector<char *> optionKeys(size_t(options.size()));
    for (qsizetype i = 0; i < options.size(); ++i) {
        optionKeys[size_t(i)] = options[i].first.data();
        optionValues[size_t(i)].format = MPV_FORMAT_STRING;
        optionValues[size_t(i)].u.string = options[i].second.data();
    }
    mpv_node_list optionList{int(options.size()), optionValues.data(), optionKeys.data()};

    mpv_node values[4];
    values[0].format = MPV_FORMAT_STRING;
    values[0].u.string = loadfile;
    values[1].format = MPV_FORMAT_STRING;
    values[1].u.string = urlBytes.data();
    values[2].format = MPV_FORMAT_STRING;
    values[2].u.string = replace;
    values[3].format = MPV_FORMAT_NODE_MAP;
    values[3].u.list = &optionList;
    char *keys[] = {nameKey, urlKey, flagsKey, optionsKey};
    mpv_node_list list{options.isEmpty() ? 3 : 4, values, keys};
    mpv_node commandNode;
    commandNode.format = MPV_FORMAT_NODE_MAP;
    commandNode.u.list = &list;

    mpv_node result;
    const int rc = mpv_command_node(m_core->handle(), &commandNode, &result);
    if (rc < 0) {
        reportFailure(rc, QStringLiteral("loadfile ") + url);
        return -1;
    }
    qint64 entry = -1;
    if (const mpv_node *id = member(&result, "playlist_entry_id"); id && id->format == MPV_FORMAT_INT64)
        entry = id->u.int64;
    mpv_free_node_contents(&result);
    return entry;
}

void MpvEngine::reportFailure(int code, const QString &request)
{
    const QString text = QStringLiteral("%1 failed: %2").arg(request, QString::fromUtf8(mpv_error_string(code)));
    qCDebug(lcPlayer).noquote() << masked(text);
    publishLog(OwnPrefix, QStringLiteral("error"), text);
}

// ---- events ----------------------------------------------------------------------------------

void MpvEngine::drainEvents()
{
    // A handler may dispose the engine: keep the handle alive until this loop has left it.
    const MpvCorePtr core = m_core;
    // The second test ends the loop once a handler has disposed the engine, because m_core is null
    // then while the local copy still holds the handle.
    while (core && m_core == core) {
        // A timeout of 0 makes this return at once when the queue is empty. The event is valid
        // only until the next call, so it is handled before the loop goes round.
        mpv_event *event = mpv_wait_event(core->handle(), 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MpvEngine::observeFileValues()
{
    // Reports already queued under the old id, say 101, no longer match once the group is 102, and
    // handleEvent() drops them. Removing the old observation alone would not take those back.
    mpv_handle *handle = m_core->handle();
    mpv_unobserve_property(handle, m_fileValuesGroup);
    ++m_fileValuesGroup;
    for (const char *name : FileValues)
        mpv_observe_property(handle, m_fileValuesGroup, name, MPV_FORMAT_NODE);
}

void MpvEngine::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_START_FILE: {
        const auto *start = static_cast<const mpv_event_start_file *>(event.data);
        if (!start || start->playlist_entry_id != m_expectedEntry)
            return;
        setBuffering(true);
        m_fileFailed = false;
        m_seekLanding = false;
        // A fresh observation reports every value of this file, even one equal to the last file's.
        observeFileValues();
        m_acceptFileValues = true;
        return;
    }
    case MPV_EVENT_END_FILE: {
        // A file that could not be opened, or was cut off, never reports eof-reached: without this
        // the engine would go on claiming to play a file that is gone.
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        if (!end || end->playlist_entry_id != m_expectedEntry || end->reason != MPV_END_FILE_REASON_ERROR)
            return;
        m_fileFailed = true;
        m_acceptFileValues = false;
        setPlaying(false);
        setBuffering(false);
        return;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *property = static_cast<const mpv_event_property *>(event.data);
        if (isFileValue(property->name)
            && (!m_acceptFileValues || event.reply_userdata != m_fileValuesGroup))
            return;
        const mpv_node *value = property->format == MPV_FORMAT_NODE ? static_cast<const mpv_node *>(property->data)
                                                                    : nullptr;
        handlePropertyChange(property->name, value);
        return;
    }
    case MPV_EVENT_PLAYBACK_RESTART: {
        // Also sent when a file starts: only a restart after our own seek is a jump.
        if (!m_seekLanding || !m_acceptFileValues)
            return;
        m_seekLanding = false;
        double seconds = 0;
        if (mpv_get_property(m_core->handle(), MpvName::TimePos, MPV_FORMAT_DOUBLE, &seconds) >= 0)
            setPosition(microseconds(seconds));
        Q_EMIT seeked(position());
        return;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *message = static_cast<const mpv_event_log_message *>(event.data);
        const QString prefix = QString::fromUtf8(message->prefix).trimmed();
        const QString level = QString::fromUtf8(message->level).trimmed();
        const QString text = QString::fromUtf8(message->text).trimmed();
        publishLog(prefix, level, text);
        if (level == QLatin1String("error") && isErrorPrefix(prefix, text)) {
            m_fileFailed = true;
            publishError(text);
        }
        return;
    }
    case MPV_EVENT_HOOK: {
        const auto *hook = static_cast<const mpv_event_hook *>(event.data);
        handleHook(hook->id, hook->name);
        return;
    }
    default:
        return;
    }
}

void MpvEngine::handleHook(quint64 hookId, const char *name)
{
    if (qstrcmp(name, MpvName::OnLoad) == 0) {
        // A start of 90500000 microseconds becomes "90.500". Without one, the "none" set at the
        // last unload stays in force.
        if (m_loadStartUs)
            setString(MpvName::Start, QString::number(double(*m_loadStartUs) / 1e6, 'f', 3));
    } else if (qstrcmp(name, MpvName::OnUnload) == 0) {
        // These properties outlive the file, so they are reset here; otherwise the next file would
        // begin at this one's start position.
        setString(MpvName::Start, QStringLiteral("none"));
        setString(MpvName::End, QStringLiteral("none"));
        setString(MpvName::HttpHeaderFields, QString());
    }
    // libmpv holds the file until every hook handler continues.
    mpv_hook_continue(m_core->handle(), hookId);
}

void MpvEngine::handlePropertyChange(const char *name, const mpv_node *value)
{
    if (qstrcmp(name, MpvName::Pause) == 0) {
        if (value && value->format == MPV_FORMAT_FLAG) {
            m_paused = flagOf(value);
            setPlaying(!m_paused);
        }
    } else if (qstrcmp(name, MpvName::CoreIdle) == 0) {
        if (!value || value->format != MPV_FORMAT_FLAG)
            return;
        if (!flagOf(value))
            setBuffering(false);
        else if (!m_paused)
            setBuffering(true); // idle while meant to play: waiting for data
    } else if (qstrcmp(name, MpvName::PausedForCache) == 0) {
        if (value && value->format == MPV_FORMAT_FLAG)
            setBuffering(flagOf(value));
    } else if (qstrcmp(name, MpvName::IdleActive) == 0) {
        if (flagOf(value) && !m_idleActive) {
            m_idleActive = true;
            becomeReadyIfDone();
        }
    } else if (qstrcmp(name, MpvName::Volume) == 0) {
        if (const auto volume = doubleOf(value))
            setVolumeValue(int(std::lround(*volume)));
    } else if (qstrcmp(name, MpvName::TimePos) == 0) {
        if (const auto seconds = doubleOf(value))
            setPosition(microseconds(*seconds));
    } else if (qstrcmp(name, MpvName::Duration) == 0) {
        if (const auto seconds = doubleOf(value))
            setDuration(microseconds(*seconds));
    } else if (qstrcmp(name, MpvName::EofReached) == 0) {
        if (flagOf(value)) {
            setPlaying(false);
            // The end of a stream that failed is not the end of the media: nothing to mark as seen.
            if (!m_fileFailed)
                setCompleted(true);
            setBuffering(false);
            resetTracks();
        }
    } else if (qstrcmp(name, MpvName::TrackList) == 0) {
        rebuildTracks(value);
    } else if (qstrcmp(name, MpvName::VideoParams) == 0) {
        updatePictureSize(value);
    } else if (qstrcmp(name, MpvName::SubText) == 0) {
        setSubtitleTexts(stringOf(value), secondarySubtitleText());
    } else if (qstrcmp(name, MpvName::SecondarySubText) == 0) {
        setSubtitleTexts(subtitleText(), stringOf(value));
    }
}

void MpvEngine::rebuildTracks(const mpv_node *list)
{
    PlayerTracks tracks;
    if (list && list->format == MPV_FORMAT_NODE_ARRAY) {
        for (int i = 0; i < list->u.list->num; ++i) {
            const mpv_node *entry = &list->u.list->values[i];
            const QString kind = stringOf(member(entry, "type"));
            PlayerTrack track;
            if (kind == QLatin1String("video"))
                track.type = PlayerTrack::Type::Video;
            else if (kind == QLatin1String("audio"))
                track.type = PlayerTrack::Type::Audio;
            else if (kind == QLatin1String("sub"))
                track.type = PlayerTrack::Type::Subtitle;
            else
                continue;
            if (const auto id = doubleOf(member(entry, "id")))
                track.id = QString::number(qint64(*id));
            track.title = stringOf(member(entry, "title"));
            track.language = stringOf(member(entry, "lang"));
            track.codec = stringOf(member(entry, "codec"));
            track.width = int(doubleOf(member(entry, "demux-w")).value_or(0));
            track.height = int(doubleOf(member(entry, "demux-h")).value_or(0));
            track.fps = doubleOf(member(entry, "demux-fps")).value_or(0);
            track.selected = flagOf(member(entry, "selected"));
            tracks.of(track.type).append(track);
        }
    }
    setTracks(tracks);
}

void MpvEngine::updatePictureSize(const mpv_node *params)
{
    const auto width = doubleOf(member(params, "dw"));
    const auto height = doubleOf(member(params, "dh"));
    // Without both sides there is no usable size, so the old one is cleared rather than kept for a
    // picture that is gone.
    if (!width || !height) {
        setPictureSize({});
        return;
    }
    const qint64 rotate = qint64(doubleOf(member(params, "rotate")).value_or(0));
    // A quarter turn swaps the sides: 1920 by 1080 with a rotation of 90 or 270 is published as
    // 1080 by 1920, while 180 leaves it as it is.
    if (rotate != 0 && rotate != 180)
        setPictureSize(QSize(int(*height), int(*width)));
    else
        setPictureSize(QSize(int(*width), int(*height)));
}
