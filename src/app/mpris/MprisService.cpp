/*
 * Connects the open player and the main window to the desktop's media controls over D-Bus. Signals
 * from the session, its engine, the guide and the window lead to schedulePublish(), whose timer
 * gathers them into one publishChanges(). That compares fresh property maps with the last ones
 * sent and signals the differences. Calls from the bus arrive through the adaptors and act on
 * session(), which is null once the player is closed, so they do nothing then. Nothing is
 * announced until registerOn() has succeeded.
 */
#include "app/mpris/MprisService.h"

#include "app/mpris/MprisAdaptors.h"
#include "features/player/CurrentPlayerSession.h"
#include "features/player/PlayerSession.h"
#include "player/PlayerEngine.h"
#include "state/guide/GuideElements.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// The name becomes part of the track id, so ids of different kinds stay apart. Series leaves the
// switch and shares the final return.
QString kindName(ContentKind kind)
{
    switch (kind) {
    case ContentKind::Live:
        return QStringLiteral("live");
    case ContentKind::Vod:
        return QStringLiteral("movie");
    case ContentKind::Series:
        break;
    }
    return QStringLiteral("episode");
}

// Limits the artwork told to clients to http and https; a plain path has no scheme and is left
// out.
bool isWebAddress(const QString &address)
{
    const QString scheme = QUrl(address).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

MprisService::MprisService(CurrentPlayerSession &player, QObject *parent)
    : QObject(parent), m_player(player), m_guide(std::make_unique<GuideNowNextStateElement>())
{
    // Both adaptors must exist before registerOn() exports them. They need no delete, as they are
    // children of this object.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    // The element is made in C++, so no QML engine makes this call for it.
    m_guide->componentComplete();
    connect(m_guide.get(), &GuideNowNextStateElement::valueChanged, this, &MprisService::schedulePublish);
    // Changes that come together (a channel switch changes the title, the art and the state)
    // leave as one signal.
    m_publishTimer.setSingleShot(true);
    // An interval of 0 fires when control returns to the event loop, after the changes of the
    // current turn have been made.
    m_publishTimer.setInterval(0);
    connect(&m_publishTimer, &QTimer::timeout, this, &MprisService::publishChanges);
    connect(&m_player, &CurrentPlayerSession::changed, this, &MprisService::followSession);
    followSession();
}

MprisService::~MprisService()
{
    if (m_registered) {
        m_bus.unregisterObject(objectPath());
        m_bus.unregisterService(serviceName());
    }
}

void MprisService::setWindow(QWindow *window)
{
    // Drops the link to the previous window, so that its changes no longer cause publishing. A
    // null window is accepted and leaves the window controls without effect.
    disconnect(m_windowConnection);
    m_window = window;
    if (window)
        m_windowConnection = connect(window, &QWindow::visibilityChanged, this, &MprisService::schedulePublish);
    schedulePublish();
}

bool MprisService::registerOn(QDBusConnection bus)
{
    if (m_registered || !bus.isConnected())
        return m_registered;
    // The object goes up before the name, so a client that sees the name appear finds something to
    // talk to. If the name cannot be had, the object is taken down again and a later call can
    // retry.
    if (!bus.registerObject(objectPath(), this, QDBusConnection::ExportAdaptors))
        return false;
    if (!bus.registerService(serviceName())) {
        bus.unregisterObject(objectPath());
        return false;
    }
    m_bus = bus;
    m_registered = true;
    // Changes are told from here on, against what a client reading now would see.
    m_sentRoot = rootProperties();
    m_sentPlayer = playerProperties();
    return true;
}

PlayerSession *MprisService::session() const
{
    PlayerSession *session = m_player.session();
    // A closed session may still be the current one, but callers here treat it as no session at
    // all.
    return session && !session->isClosed() ? session : nullptr;
}

void MprisService::followSession()
{
    for (const auto &connection : std::as_const(m_sessionConnections))
        disconnect(connection);
    m_sessionConnections.clear();
    // Uses the raw session, not session(), so a closed one is still followed. The old connections
    // are cut first, or each change of session would add another set.
    if (PlayerSession *s = m_player.session()) {
        for (auto signal : {&PlayerSession::requestChanged, &PlayerSession::playingChanged,
                            &PlayerSession::durationChanged, &PlayerSession::closedChanged})
            m_sessionConnections << connect(s, signal, this, &MprisService::schedulePublish);
        m_sessionConnections << connect(s, &PlayerSession::engineChanged, this, &MprisService::followEngine);
    }
    followEngine();
}

// Runs again when a session swaps its engine, and moves the volume and seek connections to the new
// one. It publishes even without a session, which is how clients learn of "Stopped".
void MprisService::followEngine()
{
    for (const auto &connection : std::as_const(m_engineConnections))
        disconnect(connection);
    m_engineConnections.clear();
    PlayerSession *s = m_player.session();
    if (PlayerEngine *engine = s ? s->engine() : nullptr) {
        m_engineConnections << connect(engine, &PlayerEngine::volumeChanged, this, &MprisService::schedulePublish);
        m_engineConnections << connect(engine, &PlayerEngine::seeked, this, [this](qint64 positionUs) {
            // Live playback is not seekable, so a jump reported by its engine is not passed on.
            if (canSeek())
                Q_EMIT seeked(positionUs);
        });
    }
    schedulePublish();
}

void MprisService::schedulePublish()
{
    PlayerSession *s = session();
    // Only a live channel has a programme on now. The empty id for anything else detaches the
    // guide, and this is done even before registration so that the first metadata can use it.
    m_guide->setStreamId(s && s->isLive() ? s->currentChannelId() : QString());
    if (m_registered && !m_publishTimer.isActive())
        m_publishTimer.start();
}

void MprisService::publishChanges()
{
    publish(rootInterface(), rootProperties(), m_sentRoot);
    publish(playerInterface(), playerProperties(), m_sentPlayer);
}

void MprisService::publish(const QString &interface, const QVariantMap &now, QVariantMap &sent)
{
    QVariantMap changed;
    // If only the volume went from 1.0 to 0.5, the signal carries Volume = 0.5 and nothing else. A
    // key absent from the sent map compares as an invalid value and so counts as changed. Removed
    // keys are not noticed, which is why both property maps keep a fixed set of keys.
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (sent.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    sent = now;
    if (changed.isEmpty() || !m_registered)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(objectPath(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The empty list is the signal's third argument, for properties announced without a value;
    // values are always included here.
    signal << interface << changed << QStringList();
    m_bus.send(signal);
}

void MprisService::refuseCall(const QString &why)
{
    // An error reply needs a D-Bus call to answer, so a call from within the program does nothing.
    if (calledFromDBus())
        sendErrorReply(QDBusError::NotSupported, why);
}

// ---- root -------------------------------------------------------------------------------------

bool MprisService::fullscreen() const
{
    return m_window && m_window->visibility() == QWindow::FullScreen;
}

void MprisService::setFullscreen(bool fullscreen)
{
    // Asking for the present state must change nothing: without this check, "not fullscreen" sent
    // to a maximised window would shrink it to normal size.
    if (!m_window || fullscreen == this->fullscreen())
        return;
    if (fullscreen)
        m_window->showFullScreen();
    else
        m_window->showNormal();
}

void MprisService::raise()
{
    if (!m_window)
        return;
    // Only a minimised or hidden window is restored, so a maximised or fullscreen one keeps its
    // size.
    if (m_window->visibility() == QWindow::Minimized || !m_window->isVisible())
        m_window->showNormal();
    m_window->raise();
    m_window->requestActivate();
}

void MprisService::quit()
{
    // After the reply has left: closing the window ends the program as the close button does.
    if (m_window)
        QMetaObject::invokeMethod(m_window.data(), &QWindow::close, Qt::QueuedConnection);
}

QVariantMap MprisService::rootProperties() const
{
    return {
        {QStringLiteral("CanQuit"), true},
        {QStringLiteral("CanRaise"), true},
        {QStringLiteral("Fullscreen"), fullscreen()},
        {QStringLiteral("CanSetFullscreen"), true},
        {QStringLiteral("HasTrackList"), false},
        {QStringLiteral("Identity"), MprisRootAdaptor::identity()},
        {QStringLiteral("DesktopEntry"), MprisRootAdaptor::desktopEntry()},
        {QStringLiteral("SupportedUriSchemes"), QStringList()},
        {QStringLiteral("SupportedMimeTypes"), QStringList()},
    };
}

// ---- player -----------------------------------------------------------------------------------

QString MprisService::playbackStatus() const
{
    const PlayerSession *s = session();
    if (!s)
        return QStringLiteral("Stopped");
    return s->playing() ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

QDBusObjectPath MprisService::trackIdFor(const QString &kind, const QString &playbackId)
{
    // Object path elements allow [A-Za-z0-9_] only: anything else is written as _XX.
    QString element = kind + QLatin1Char('_');
    for (const char byte : playbackId.toUtf8()) {
        // UTF-8 bytes above 0x7f would be negative where char is signed. For kind "live" and id
        // "a-1" the element is "live_a_2d1". An underscore in the id becomes "_5f", so it cannot
        // be mistaken for an escape.
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            element += QLatin1Char(char(c));
        else
            element += QStringLiteral("_%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    return QDBusObjectPath(QStringLiteral("/app/telvora/Telvora/track/") + element);
}

QVariantMap MprisService::metadata() const
{
    const PlayerSession *s = session();
    if (!s)
        return {};
    const PlayerRequest &request = s->request();
    QString title = request.title;
    // A live title gains the current programme, if the guide knows one, and an episode gains its
    // subtitle. A movie keeps its title alone.
    if (request.kind == ContentKind::Live) {
        if (m_guide->hasNow() && !m_guide->nowTitle().isEmpty())
            title += QStringLiteral(" — ") + m_guide->nowTitle();
    } else if (request.kind == ContentKind::Series && request.subtitle && !request.subtitle->isEmpty()) {
        title += QStringLiteral(" — ") + *request.subtitle;
    }
    // The track id is wrapped as an object path, because a plain string would travel over D-Bus as
    // a different type.
    QVariantMap map{
        {QStringLiteral("mpris:trackid"),
         QVariant::fromValue(trackIdFor(kindName(request.kind), PlaybackId::fromStreamUrl(request.streamUrl)))},
        {QStringLiteral("xesam:title"), title},
    };
    if (request.imageUrl && isWebAddress(*request.imageUrl))
        map.insert(QStringLiteral("mpris:artUrl"), *request.imageUrl);
    // A length is given only when it is known and the item has an end; a duration of 0 counts as
    // unknown.
    if (request.kind != ContentKind::Live && s->duration() > 0)
        map.insert(QStringLiteral("mpris:length"), qint64(s->duration()));
    return map;
}

qint64 MprisService::position() const
{
    const PlayerSession *s = session();
    return s ? s->position() : 0;
}

double MprisService::volume() const
{
    const PlayerSession *s = session();
    const PlayerEngine *engine = s ? s->engine() : nullptr;
    // The engine counts from 0 to 100 and the bus from 0.0 to 1.0, so 46 is told as 0.46. Without
    // an engine the answer is full volume.
    return engine ? engine->volume() / 100.0 : 1.0;
}

void MprisService::setVolume(double volume)
{
    PlayerSession *s = session();
    if (!s || !s->engine() || !std::isfinite(volume))
        return;
    // Out-of-range values are clamped, so 1.7 gives 100, and 0.456 rounds to 46. NaN was turned
    // away above, since clamping would let it through to the rounding.
    const int level = int(std::lround(std::clamp(volume, 0.0, 1.0) * 100));
    // A volume turned up from outside ends the player's mute, so its button does not say muted
    // over sound; the engine takes the two in order.
    if (s->muted() && level > 0)
        s->toggleMute();
    s->engine()->setVolume(level);
}

bool MprisService::canControl() const
{
    return session() != nullptr;
}

bool MprisService::canSeek() const
{
    const PlayerSession *s = session();
    // Depends on isLive(), not on the kind: a channel's archive has kind Live as well, yet it can
    // be seeked.
    return s && !s->isLive();
}

bool MprisService::canGoNext() const
{
    const PlayerSession *s = session();
    if (!s)
        return false;
    // A channel, live or from its archive, steps to the next channel.
    return s->request().kind == ContentKind::Live ? s->liveWithChannelList()
                                                  : s->request().kind == ContentKind::Series && s->hasNextEpisode();
}

// Channels alone can step back; there is no previous episode, even where a next one exists.
bool MprisService::canGoPrevious() const
{
    const PlayerSession *s = session();
    return s && s->liveWithChannelList();
}

void MprisService::next()
{
    PlayerSession *s = session();
    // canGoNext() is false without a session, so s is not null below this check.
    if (!canGoNext())
        return;
    if (s->request().kind == ContentKind::Live)
        s->nextChannel();
    else
        s->playNextEpisode();
}

void MprisService::previous()
{
    if (canGoPrevious())
        session()->previousChannel();
}

void MprisService::play()
{
    if (PlayerSession *s = session())
        s->setPlaying(true);
}

void MprisService::pause()
{
    if (PlayerSession *s = session())
        s->setPlaying(false);
}

void MprisService::playPause()
{
    if (PlayerSession *s = session())
        s->setPlaying(!s->playing());
}

void MprisService::stop()
{
    if (PlayerSession *s = session())
        s->exitPlayer();
}

void MprisService::seek(qint64 offsetUs)
{
    if (!canSeek())
        return;
    PlayerSession *s = session();
    // At 5 s, an offset of -10 s gives -5,000,000 and is raised to 0.
    const qint64 target = std::max<qint64>(0, s->position() + offsetUs);
    // Past the end counts as Next.
    if (s->duration() > 0 && target > s->duration()) {
        // next() checks canGoNext() itself, so skipping past the end of a movie does nothing and
        // playback goes on where it was.
        next();
        return;
    }
    s->seek(target);
}

void MprisService::setPosition(const QDBusObjectPath &track, qint64 positionUs)
{
    if (!canSeek())
        return;
    // The id is compared with the one metadata() gives now, so a request sent just before the item
    // changed does not move the new item. A position equal to the duration is still accepted.
    PlayerSession *s = session();
    // A position for another track, or outside this one, is ignored.
    if (track != metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>() || positionUs < 0
        || (s->duration() > 0 && positionUs > s->duration()))
        return;
    s->seek(positionUs);
}

// Position is left out on purpose to keep ordinary playback quiet: it moves constantly and would
// differ at each comparison in publish(). The other values come from the same methods the adaptor
// reads, so signals and reads agree.
QVariantMap MprisService::playerProperties() const
{
    const bool open = canControl();
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("Rate"), 1.0},
        {QStringLiteral("MinimumRate"), 1.0},
        {QStringLiteral("MaximumRate"), 1.0},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("Volume"), volume()},
        {QStringLiteral("CanGoNext"), canGoNext()},
        {QStringLiteral("CanGoPrevious"), canGoPrevious()},
        {QStringLiteral("CanPlay"), open},
        {QStringLiteral("CanPause"), open},
        {QStringLiteral("CanSeek"), canSeek()},
        {QStringLiteral("CanControl"), open},
    };
}
