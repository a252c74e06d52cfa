// The desktop's media controls over MPRIS 2, driven by playerctl through the test's session bus
// against the real program's container and QML signed in to the demo server: a movie and a live
// channel, with the player's state checked after every command.
#include "app/AppContainer.h"
#include "app/mpris/MprisService.h"
#include "core/router/Router.h"
#include "data/models/Category.h"
#include "data/models/ContinueWatchingItem.h"
#include "data/models/SeriesDetails.h"
#include "data/repositories/ContentRepository.h"
#include "features/player/CurrentPlayerSession.h"
#include "features/player/PlayerSession.h"
#include "player/PlayerEngine.h"
#include "state/guide/GuideElements.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/player/PlayerLauncher.h"
#include "support/DemoServerProcess.h"
#include "support/DemoSignIn.h"
#include "support/RealAppWindow.h"
#include "support/TestFutures.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <memory>

// Runs the service, the app window and the observing bus client in one process, so waits on the
// bus have to keep the event loop turning. Commands go out as playerctl processes or raw bus
// calls. Their effect is read back from the PlayerSession, from fresh playerctl queries and from
// the signals BusWatcher has collected. Server, sign-in, window and service are set up once and
// shared, and the movie, live and episode cases each end with Stop to bring the router back to
// /home. The order of the slots matters, because the last case closes the window.
Q_IMPORT_QML_PLUGIN(TelvoraPlugin)

namespace {

// Positions and durations are in microseconds, the MPRIS unit, while playerctl takes and prints
// seconds: its 90 is 90 * kSecond = 90000000 here.
constexpr qint64 kSecond = 1000000;

struct Outcome {
    // Starts at a value that is not success, so an Outcome nobody filled in cannot pass a
    // comparison with 0.
    int exitCode = -1;
    QString out;
    QString err;
};

// A command run while this process keeps answering the bus: playerctl's calls come back here.
Outcome run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    QElapsedTimer clock;
    clock.start();
    // Waits in slices of 20 ms with event processing in between. One long blocking wait would keep
    // the service from answering, and playerctl would sit waiting for this same thread.
    while (!process.waitForFinished(20)) {
        QCoreApplication::processEvents();
        // waitForFinished also returns false when there is no running process, so the state is
        // checked to leave at once instead of spinning until the 30 second limit.
        if (process.state() == QProcess::NotRunning || clock.elapsed() > 30000)
            break;
    }
    // Reached with a live process after the time limit. The second wait collects it before
    // QProcess is destroyed.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    // A crashed or killed command becomes -1, since exitCode means nothing without a normal exit.
    // Trimming drops the final newline, so the output can be compared whole.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(process.readAllStandardError()).trimmed()};
}

Outcome playerctl(const QStringList &arguments)
{
    // -p limits the command to this player's name, so another media player on the same session bus
    // is not driven by mistake.
    return run(QStringLiteral("playerctl"), QStringList{QStringLiteral("-p"), QStringLiteral("telvora")} + arguments);
}

QString metadataField(const QString &field)
{
    // Builds a playerctl template, so xesam:title becomes {{xesam:title}}. A field the player does
    // not publish comes out empty, which the live case relies on for the length.
    return playerctl({QStringLiteral("metadata"), QStringLiteral("--format"), QStringLiteral("{{%1}}").arg(field)}).out;
}

} // namespace

// A client of its own on the bus: the signals the service sends, as another program sees them.
class BusWatcher : public QObject {
    Q_OBJECT

public:
    // A named connection, separate from the sessionBus() the service is registered on, so calls
    // and signals pass through the bus daemon under another unique name.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("mpris-watcher"));
    // Interface and the names and values that changed, in arrival order.
    QList<std::pair<QString, QVariantMap>> changes;
    // One entry per Seeked signal, in microseconds. Tests compare its size before and after a
    // command to tell whether a jump was announced.
    QList<qint64> seeks;

    // Returns false if either subscription fails. The slot signatures have to fit the D-Bus types:
    // Seeked carries a 64-bit integer, hence qlonglong.
    bool watch()
    {
        const QString path = MprisService::objectPath();
        return bus.connect(MprisService::serviceName(), path, QStringLiteral("org.freedesktop.DBus.Properties"),
                           QStringLiteral("PropertiesChanged"), this,
                           SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)))
               && bus.connect(MprisService::serviceName(), path, MprisService::playerInterface(),
                              QStringLiteral("Seeked"), this, SLOT(onSeeked(qlonglong)));
    }

    // Whether a change of `name` to `value` has arrived since `from`.
    bool sawChange(qsizetype from, const QString &name, const QVariant &value) const
    {
        // Callers pass the size of changes taken before their command, so an older change to the
        // same value does not count. With 3 changes recorded the scan starts at index 3, the first
        // new one.
        for (qsizetype i = from; i < changes.size(); ++i) {
            // An invalid value, passed as {}, accepts whatever the property changed to. It serves
            // Metadata, where the arrival matters and not the whole map.
            if (changes[i].second.contains(name) && (!value.isValid() || changes[i].second.value(name) == value))
                return true;
        }
        return false;
    }

    // MPRIS leaves Position out of PropertiesChanged; clients work it out from the playback rate
    // and Seeked. The scan covers the whole history, earlier cases included, so a single
    // announcement since watch() is enough to return true.
    bool sawPosition() const
    {
        for (const auto &change : changes)
            if (change.second.contains(QStringLiteral("Position")))
                return true;
        return false;
    }

    // A method call answered over the bus; the reply's error name, empty on success.
    QString callError(const QString &interface, const QString &method, const QVariantList &arguments)
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(MprisService::serviceName(), MprisService::objectPath(), interface, method);
        call.setArguments(arguments);
        // Sent asynchronously because the service answers from this same thread. A blocking call
        // would stop the loop that has to produce the reply.
        QDBusPendingCall pending = bus.asyncCall(call);
        QElapsedTimer clock;
        clock.start();
        while (!pending.isFinished() && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return pending.isError() ? pending.error().name() : QString();
    }

    QVariant property(const QString &interface, const QString &name)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(MprisService::serviceName(), MprisService::objectPath(),
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
        call << interface << name;
        QDBusPendingCall pending = bus.asyncCall(call);
        QElapsedTimer clock;
        clock.start();
        while (!pending.isFinished() && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // An error, an unfinished call or an empty reply ends as an invalid QVariant. That is not
        // equal to QVariant(false), so a failed read does not pass the checks that expect false.
        const QDBusMessage reply = pending.reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // Get returns its value wrapped in a D-Bus variant, so it is unwrapped here for plain
        // comparison with a bool or a string.
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

private Q_SLOTS:
    void onPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
    {
        // The list of invalidated names is dropped, so a property announced without its new value
        // is not seen by sawChange.
        changes.append({interface, changed});
    }
    void onSeeked(qlonglong position) { seeks.append(position); }
};

class TestMpris : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order: watcher and service first, then the app, then its
    // home directory, and the demo server last. Reordering them would take things away from under
    // the running app.
    DemoServerProcess m_demo;
    QTemporaryDir m_home;
    RealAppWindow m_app;
    // Borrowed from m_app, which owns the container. Null until initTestCase has started the app.
    AppContainer *m_container = nullptr;
    std::unique_ptr<MprisService> m_mpris;
    BusWatcher m_watcher;

    PlayerSession *session() const { return m_container->currentPlayer().session(); }

    // Playing with a picture moving.
    static bool playingWell(const PlayerSession *s)
    {
        // Accepts null, so it can be retried while the player is still opening. The position has
        // to have left 0 as well, because playing() without buffering does not yet show that the
        // stream moves.
        return s && s->playing() && !s->buffering() && s->position() > 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_demo.start(QStringLiteral(TELVORA_SOURCE_DIR), QStringLiteral(TELVORA_DEMO_CACHE_DIR), &error),
                 qPrintable(error));
        QVERIFY2(m_demo.waitForMedia(&error), qPrintable(error));
        QVERIFY(m_home.isValid());
        QVERIFY2(m_app.start(m_home.path(), QStringLiteral("TelvoraMpris"), &error), qPrintable(error));
        m_container = &m_app.container();
        // Built on the holder of the current player, not on a session, so it can go on the bus
        // before a player is open and follow one after another.
        m_mpris = std::make_unique<MprisService>(m_container->currentPlayer());
        m_mpris->setWindow(m_app.window());
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY(m_mpris->registerOn(QDBusConnection::sessionBus()));
        QVERIFY(m_watcher.bus.isConnected());
        // Subscribed after the service is registered and before any player opens, so the first
        // playback changes are recorded too.
        QVERIFY(m_watcher.watch());

        // Comes last, since it needs both the running server and the app's container. The cases
        // below read the source it makes active.
        QVERIFY2(signInToDemoPanel(*m_container, m_demo, &error), qPrintable(error));
    }

    // Found by playerctl; with no player open nothing can be done, and the root says who we are.
    void withoutAPlayerEverythingIsStopped()
    {
        QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Stopped"));
        const QString player = MprisService::playerInterface();
        const QString root = MprisService::rootInterface();
        // Each value is compared as a QVariant, so a missing or unreadable property fails here
        // instead of converting to false.
        for (const char *name : {"CanControl", "CanPlay", "CanPause", "CanSeek", "CanGoNext", "CanGoPrevious"})
            QCOMPARE(m_watcher.property(player, QString::fromLatin1(name)), QVariant(false));
        QCOMPARE(m_watcher.property(root, QStringLiteral("Identity")).toString(), QStringLiteral("Telvora"));
        QCOMPARE(m_watcher.property(root, QStringLiteral("DesktopEntry")).toString(),
                 QStringLiteral("app.telvora.Telvora"));
        QCOMPARE(m_watcher.property(root, QStringLiteral("CanQuit")), QVariant(true));
        QCOMPARE(m_watcher.property(root, QStringLiteral("CanRaise")), QVariant(true));
        QCOMPARE(m_watcher.property(root, QStringLiteral("HasTrackList")), QVariant(false));
        // Play with nothing open opens nothing.
        playerctl({QStringLiteral("play")});
        // The route proves that Play did not open a page. The status alone could not tell a
        // refused command from a player that had opened without starting.
        QCOMPARE(m_container->router().path(), QStringLiteral("/home"));
        QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Stopped"));
        // Addresses from outside are refused.
        QCOMPARE(m_watcher.callError(player, QStringLiteral("OpenUri"), {QStringLiteral("http://example.com/a.mp4")}),
                 QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));
    }

    void movieByPlayerctl()
    {
        Router &router = m_container->router();
        // Sign-in has set the current source by now; Qt Test runs none of the cases when
        // initTestCase fails.
        const ActiveSource &source = *m_container->activeSource().current();
        const auto movies = outcome(m_container->contentRepository().getVodItems(source));
        QVERIFY(movies && !movies->empty());
        const VodItem &movie = movies->front();
        PlayerRequest request;
        request.kind = ContentKind::Vod;
        request.title = movie.name;
        request.streamUrl = ContentRepository::vodStreamUrl(source, movie);
        request.imageUrl = movie.posterUrl;
        request.progressKey = ContinueWatchingItem::movieKey(movie.streamId);
        request.containerExtension = movie.containerExtension;
        // Taken before the player opens, because the changes to Playing and Metadata can arrive
        // while the test is still waiting for the picture.
        const qsizetype changesBefore = m_watcher.changes.size();
        openPlayer(router, request);
        QTRY_VERIFY_WITH_TIMEOUT(playingWell(session()), 40000);
        PlayerSession *s = session();
        // The length may become known later than the first moving picture, so it gets a wait of
        // its own before it is compared.
        QTRY_VERIFY_WITH_TIMEOUT(s->duration() > 0, 20000);

        // What the player plays, with its length, even with the controls hidden.
        s->expireHideTimer();
        QVERIFY(!s->controlsVisible());
        QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Playing"));
        QCOMPARE(metadataField(QStringLiteral("xesam:title")), movie.name);
        // Compared exactly, without scaling, as the session and the bus use the same microseconds.
        QCOMPARE(metadataField(QStringLiteral("mpris:length")).toLongLong(), s->duration());
        // The demo movie runs 180 seconds; less than one second either way is accepted, so 179.5 s
        // passes and 181 s does not.
        QVERIFY2(qAbs(s->duration() - 180 * kSecond) < kSecond, qPrintable(QString::number(s->duration())));
        // Skipped for a movie without a poster or with one that is not a web address.
        if (movie.posterUrl && movie.posterUrl->startsWith(QLatin1String("http")))
            QCOMPARE(metadataField(QStringLiteral("mpris:artUrl")), *movie.posterUrl);
        // playerctl quotes object paths.
        const QString trackId = metadataField(QStringLiteral("mpris:trackid")).remove(QLatin1Char('\''));
        QVERIFY2(trackId.startsWith(QLatin1String("/app/telvora/Telvora/track/movie_")), qPrintable(trackId));
        QVERIFY(m_watcher.sawChange(changesBefore, QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")));
        QVERIFY(m_watcher.sawChange(changesBefore, QStringLiteral("Metadata"), {}));
        // A single movie can be moved through but has no neighbour to go to.
        QCOMPARE(m_watcher.property(MprisService::playerInterface(), QStringLiteral("CanSeek")), QVariant(true));
        QCOMPARE(m_watcher.property(MprisService::playerInterface(), QStringLiteral("CanGoNext")), QVariant(false));

        // Play-pause pauses and plays again.
        qsizetype mark = m_watcher.changes.size();
        QCOMPARE(playerctl({QStringLiteral("play-pause")}).exitCode, 0);
        // The session is checked first, then the signal. The signal travels through the bus to the
        // watcher and may arrive after the player has changed.
        QTRY_VERIFY_WITH_TIMEOUT(!s->playing(), 10000);
        QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Paused"));
        QTRY_VERIFY_WITH_TIMEOUT(m_watcher.sawChange(mark, QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")),
                                 10000);
        mark = m_watcher.changes.size();
        QCOMPARE(playerctl({QStringLiteral("play-pause")}).exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(s->playing(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_watcher.sawChange(mark, QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")),
                                 10000);

        // A position set from outside is a jump: the player goes there and Seeked says so.
        const qsizetype seeksBefore = m_watcher.seeks.size();
        QCOMPARE(playerctl({QStringLiteral("position"), QStringLiteral("90")}).exitCode, 0);
        // At least 90 seconds and not exactly 90, because the movie keeps playing while the test
        // waits.
        QTRY_VERIFY_WITH_TIMEOUT(s->position() >= 90 * kSecond, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_watcher.seeks.size() > seeksBefore, 20000);
        QVERIFY2(qAbs(m_watcher.seeks.last() - 90 * kSecond) < 2 * kSecond, qPrintable(QString::number(m_watcher.seeks.last())));
        const double reported = playerctl({QStringLiteral("position")}).out.toDouble();
        // Printed in seconds. The range leaves room for playback during the waits above, and yet a
        // movie that never jumped would still be well below 89.
        QVERIFY2(reported >= 89 && reported < 120, qPrintable(QString::number(reported)));
        // Relative, backwards.
        QCOMPARE(playerctl({QStringLiteral("position"), QStringLiteral("30-")}).exitCode, 0);
        // Needs a second Seeked: with none before the first jump, seeksBefore is 0 and the list
        // has to grow past 1.
        QTRY_VERIFY_WITH_TIMEOUT(m_watcher.seeks.size() > seeksBefore + 1, 20000);
        // From a little over 90, going back 30 lands a little over 60. The upper bound of 85 lies
        // below the first target, so staying put or playing on cannot satisfy it.
        QTRY_VERIFY_WITH_TIMEOUT(s->position() < 85 * kSecond && s->position() > 50 * kSecond, 20000);

        // The volume is libmpv's, 0..1 over the bus.
        mark = m_watcher.changes.size();
        QCOMPARE(playerctl({QStringLiteral("volume"), QStringLiteral("0.4")}).exitCode, 0);
        // The bus value is scaled by 100 for the engine: 0.4 becomes 40, and 0.7 below becomes 70.
        QTRY_COMPARE_WITH_TIMEOUT(s->engine()->volume(), 40, 10000);
        QCOMPARE(playerctl({QStringLiteral("volume")}).out.toDouble(), 0.4);
        QTRY_VERIFY_WITH_TIMEOUT(m_watcher.sawChange(mark, QStringLiteral("Volume"), 0.4), 10000);
        // Muted in the player (M), then turned up from outside: sound, and the player no longer muted.
        s->toggleMute();
        // Muting shows as volume 0 in the engine and on the bus alike, so a client sees silence
        // without a mute property, which MPRIS does not have.
        QTRY_COMPARE_WITH_TIMEOUT(s->engine()->volume(), 0, 10000);
        QCOMPARE(playerctl({QStringLiteral("volume")}).out.toDouble(), 0.0);
        QCOMPARE(playerctl({QStringLiteral("volume"), QStringLiteral("0.7")}).exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(s->engine()->volume(), 70, 10000);
        QVERIFY(!s->muted());

        // Stop leaves the player as Back does.
        mark = m_watcher.changes.size();
        QCOMPARE(playerctl({QStringLiteral("stop")}).exitCode, 0);
        // The session pointer s is not used after Stop, since the player's page has been left.
        QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/home"), 10000);
        QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Stopped"));
        QTRY_VERIFY_WITH_TIMEOUT(m_watcher.sawChange(mark, QStringLiteral("PlaybackStatus"), QStringLiteral("Stopped")),
                                 10000);
        // Read without a further wait, so the loss of control has to be announced no later than
        // the Stopped status.
        QVERIFY(m_watcher.sawChange(mark, QStringLiteral("CanControl"), false));
        QVERIFY(!m_watcher.sawPosition());
    }

    void liveChannelByPlayerctl()
    {
        Router &router = m_container->router();
        const ActiveSource &source = *m_container->activeSource().current();
        const auto categories = outcome(m_container->contentRepository().getCategories(source, ContentKind::Live));
        QVERIFY(categories && !categories->empty());
        PlayerRequest::Channels channels;
        for (const Category &category : *categories) {
            auto list = outcome(m_container->contentRepository().getLiveChannels(source, category.id));
            // The first one in the guide, so that its title shows what is on air.
            if (list && list->size() >= 3 && list->front().epgChannelId) {
                // Copied into a shared, constant list, so the request can hold on to it after the
                // loop's own list is gone.
                channels = std::make_shared<const std::vector<LiveChannel>>(*list);
                break;
            }
        }
        // Still null when no category qualified, which has to stop the case before the list is
        // dereferenced.
        QVERIFY(channels);
        openPlayer(router, liveChannelRequest(source, (*channels)[0], channels));
        QTRY_VERIFY_WITH_TIMEOUT(playingWell(session()), 40000);
        PlayerSession *s = session();
        s->expireHideTimer();

        // The channel's name and, once the guide is in, the programme on air.
        GuideNowNextStateElement onAir;
        // The QML engine makes this call for elements it creates. This one is made in C++, so the
        // test does it by hand.
        onAir.componentComplete();
        onAir.setStreamId((*channels)[0].streamId);
        QTRY_VERIFY_WITH_TIMEOUT(onAir.hasNow(), 60000);
        // Channel name, a spaced dash, then the programme: a channel "News" showing "Weather"
        // gives "News — Weather".
        const QString expected = (*channels)[0].name + QStringLiteral(" — ") + onAir.nowTitle();
        QTRY_COMPARE_WITH_TIMEOUT(metadataField(QStringLiteral("xesam:title")), expected, 20000);
        // A live stream has no length to publish, so the field has to be absent and playerctl
        // prints nothing.
        QCOMPARE(metadataField(QStringLiteral("mpris:length")), QString());
        QCOMPARE(m_watcher.property(MprisService::playerInterface(), QStringLiteral("CanSeek")), QVariant(false));
        QCOMPARE(m_watcher.property(MprisService::playerInterface(), QStringLiteral("CanGoNext")), QVariant(true));
        // True already on the first channel of the list, so this does not depend on an earlier
        // entry being there.
        QCOMPARE(m_watcher.property(MprisService::playerInterface(), QStringLiteral("CanGoPrevious")), QVariant(true));

        // Next and previous step through the player's channel list, as Down and Up do.
        qsizetype mark = m_watcher.changes.size();
        QCOMPARE(playerctl({QStringLiteral("next")}).exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(s->currentChannelId(), (*channels)[1].streamId, 10000);
        // Only the start is compared, because the programme of the new channel may or may not have
        // been added to the title yet.
        QTRY_VERIFY_WITH_TIMEOUT(metadataField(QStringLiteral("xesam:title")).startsWith((*channels)[1].name), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_watcher.sawChange(mark, QStringLiteral("Metadata"), {}), 10000);
        // Waits for the new channel's picture before stepping back, so that the two changes do not
        // overlap.
        QTRY_VERIFY_WITH_TIMEOUT(playingWell(s), 40000);
        QCOMPARE(playerctl({QStringLiteral("previous")}).exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(s->currentChannelId(), (*channels)[0].streamId, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(playingWell(s), 40000);

        // A live channel cannot be moved through: playerctl refuses, and so does the player when
        // asked directly; the picture goes on from where it was.
        const qsizetype seeksBefore = m_watcher.seeks.size();
        QVERIFY(playerctl({QStringLiteral("position"), QStringLiteral("600")}).exitCode != 0);
        // Goes past playerctl's own refusal straight to the service. An empty error name is
        // expected: the call is accepted and has no effect.
        QCOMPARE(m_watcher.callError(MprisService::playerInterface(), QStringLiteral("Seek"),
                                     {QVariant::fromValue(qlonglong(600 * kSecond))}),
                 QString());
        const qint64 after = s->position();
        QTRY_VERIFY_WITH_TIMEOUT(s->position() > after, 20000);
        // The request was for 600 seconds forward and the wait lasts at most 20, so an advance
        // under 300 can be ordinary playback but not the jump.
        QVERIFY(s->position() < after + 300 * kSecond);
        QCOMPARE(m_watcher.seeks.size(), seeksBefore);

        mark = m_watcher.changes.size();
        QCOMPARE(playerctl({QStringLiteral("pause")}).exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!s->playing(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_watcher.sawChange(mark, QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")),
                                 10000);
        QCOMPARE(playerctl({QStringLiteral("play")}).exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(s->playing(), 10000);

        // Full screen from outside, and back.
        mark = m_watcher.changes.size();
        // The value is wrapped in a QDBusVariant because Set expects a variant as its third
        // argument; a bare bool would give the call a different signature.
        QCOMPARE(m_watcher.callError(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                                     {MprisService::rootInterface(), QStringLiteral("Fullscreen"),
                                      QVariant::fromValue(QDBusVariant(true))}),
                 QString());
        // The window system applies the change in its own time, so the visibility is waited for
        // and not read straight after the reply.
        QTRY_COMPARE_WITH_TIMEOUT(m_app.window()->visibility(), QWindow::FullScreen, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_watcher.sawChange(mark, QStringLiteral("Fullscreen"), true), 10000);
        QCOMPARE(m_watcher.callError(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                                     {MprisService::rootInterface(), QStringLiteral("Fullscreen"),
                                      QVariant::fromValue(QDBusVariant(false))}),
                 QString());
        QTRY_VERIFY_WITH_TIMEOUT(m_app.window()->visibility() != QWindow::FullScreen, 10000);

        QCOMPARE(playerctl({QStringLiteral("stop")}).exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/home"), 10000);
        QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Stopped"));
        QVERIFY(!m_watcher.sawPosition());
    }

    // An episode: the series name and the episode's line, Next plays the next one of the season.
    void episodeByPlayerctl()
    {
        Router &router = m_container->router();
        const ActiveSource &source = *m_container->activeSource().current();
        const auto series = outcome(m_container->contentRepository().getSeries(source));
        QVERIFY(series && !series->empty());
        SeriesItem show;
        Season season;
        // Looks at no more than 20 series, to bound the number of requests, and stops as soon as a
        // season with two episodes is held.
        for (size_t i = 0; i < series->size() && i < 20 && season.episodes.size() < 2; ++i) {
            const auto details = outcome(m_container->contentRepository().getSeriesDetails(source, (*series)[i]));
            QVERIFY(details);
            for (const Season &candidate : details->seasons) {
                // The break leaves the loop over seasons; the outer loop then ends through its own
                // condition on season.episodes.
                if (candidate.episodes.size() >= 2) {
                    show = details->series;
                    season = candidate;
                    break;
                }
            }
        }
        QVERIFY2(season.episodes.size() >= 2, "the demo catalogue has no season with two episodes");
        // Captures season by reference, which holds because the search is over and season no
        // longer changes.
        const auto subtitleOf = [&season](const Episode &episode) {
            return PlayerRequest::episodeSubtitle(season.number, episode.episodeNum, episode.title);
        };
        // Playback starts one before the end, so a single Next reaches the last episode. With 5
        // episodes, last is 4 and the start is index 3. The check for two episodes keeps last - 1
        // from wrapping below zero.
        const size_t last = season.episodes.size() - 1;
        PlayerRequest request;
        request.kind = ContentKind::Series;
        request.title = show.name;
        request.subtitle = subtitleOf(season.episodes[last - 1]);
        request.streamUrl = ContentRepository::seriesEpisodeUrl(source, season.episodes[last - 1]);
        request.progressKey = ContinueWatchingItem::episodeKey(show.seriesId, season.episodes[last - 1].id);
        request.series = show;
        request.seasonNumber = season.number;
        request.episodeNumber = season.episodes[last - 1].episodeNum;
        // The season's whole list travels with the request, giving the player an episode to go on
        // to.
        request.episodes = std::make_shared<const std::vector<Episode>>(season.episodes);
        openPlayer(router, request);
        QTRY_VERIFY_WITH_TIMEOUT(playingWell(session()), 40000);
        PlayerSession *s = session();

        QCOMPARE(metadataField(QStringLiteral("xesam:title")),
                 show.name + QStringLiteral(" — ") + subtitleOf(season.episodes[last - 1]));
        QTRY_VERIFY_WITH_TIMEOUT(metadataField(QStringLiteral("mpris:length")).toLongLong() > 0, 20000);
        QCOMPARE(m_watcher.property(MprisService::playerInterface(), QStringLiteral("CanGoNext")), QVariant(true));
        // Stays false even if the season has earlier episodes, as at index 3 of 5: an episode
        // offers Next but no Previous over the bus.
        QCOMPARE(m_watcher.property(MprisService::playerInterface(), QStringLiteral("CanGoPrevious")), QVariant(false));

        // Next: the last episode of the season, after which there is none.
        const qsizetype mark = m_watcher.changes.size();
        QCOMPARE(playerctl({QStringLiteral("next")}).exitCode, 0);
        // The same session goes on with a new request, so the stream address shows which episode
        // is playing.
        QTRY_COMPARE_WITH_TIMEOUT(s->request().streamUrl, ContentRepository::seriesEpisodeUrl(source, season.episodes[last]),
                                  10000);
        // Read without waiting, so the published title has to follow the session's request at
        // once.
        QCOMPARE(metadataField(QStringLiteral("xesam:title")),
                 show.name + QStringLiteral(" — ") + subtitleOf(season.episodes[last]));
        QTRY_VERIFY_WITH_TIMEOUT(m_watcher.sawChange(mark, QStringLiteral("CanGoNext"), false), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(playingWell(s), 40000);

        QCOMPARE(playerctl({QStringLiteral("stop")}).exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/home"), 10000);
    }

    // Quit closes the window, as its close button does. Last: the window goes.
    void quitClosesTheWindow()
    {
        // Makes sure the window is there to begin with, or the check that it has gone would prove
        // nothing.
        QVERIFY(m_app.window()->isVisible());
        QCOMPARE(m_watcher.callError(MprisService::rootInterface(), QStringLiteral("Quit"), {}), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!m_app.window()->isVisible(), 10000);
    }

    // Runs after the last case, even a failed one, and destroys the service while the container it
    // was built on still exists.
    void cleanupTestCase() { m_mpris.reset(); }
};

// Both Q_OBJECT classes are defined in this .cpp, so the moc output has to be included below,
// after their definitions.
QTEST_MAIN(TestMpris)
#include "tst_mpris.moc"
