// The player's input rules: the key map (state x key -> action), the controls' auto-hide and
// what restarts it, the switcher's back request, and the track selector's rows and labels,
// against an engine scripted by the test. Zapping and the sheets on real media run in the Qt
// Quick tests of the player.
#include "features/player/PlayerSession.h"
#include "features/player/TrackLabels.h"
#include "state/player/ChannelNumberEntry.h"
#include "state/player/LiveChannelHistory.h"
#include "ScriptedEngine.h"
#include "StateFixture.h"
#include "state/local/ActiveSourceNotifier.h"
#include "data/models/ActiveSource.h"

#include <QSignalSpy>
#include <QtTest>

using Action = PlayerSession::KeyAction;

namespace {

// Builds a track from its members in order. The defaults leave the rest empty or 0, so a table row
// names just the parts its label is made from.
PlayerTrack track(PlayerTrack::Type type, const QString &id, const QString &title = {}, const QString &lang = {},
                  const QString &codec = {}, int w = 0, int h = 0, double fps = 0)
{
    return PlayerTrack{type, id, title, lang, codec, w, h, fps};
}

// Makes a channel whose name and stream id both follow from the id: "3" gives "Channel 3". The
// stream id later shows in the opened URL, which is how a test tells the channels apart.
LiveChannel channel(const QString &id)
{
    LiveChannel c;
    c.streamId = id;
    c.name = QStringLiteral("Channel ") + id;
    c.categoryId = QStringLiteral("5");
    return c;
}

// A session together with the scripted engine it creates. The engine pointer is null until the
// session calls the factory, so tests go through one of the start methods before they touch it.
// The factory captures this harness by address, so the harness must stay where it was built.
struct Harness {
    PlayerSession session;
    ScriptedEngine *engine = nullptr;

    // The default is one hour, so the controls do not hide by themselves in the middle of a test.
    // Tests that need them hidden call expireHideTimer() instead.
    explicit Harness(int hideMs = 3600000)
    {
        PlayerSession::Timings timings;
        timings.hideControlsMs = hideMs;
        session.setTimings(timings);
        // The engine gets the parent the session passes in, and that parent deletes it; the
        // harness just keeps a pointer for looking at the records and sending events.
        session.setEngineFactory([this](qint64, QObject *parent) {
            engine = new ScriptedEngine(parent);
            return engine;
        });
    }

    // Starts the session and runs the event loop until the engine has recorded its first open.
    // False means that none came within five seconds, so callers put it in QVERIFY before they use
    // the engine.
    bool start(PlayerRequest request)
    {
        session.setRequest(request);
        session.start();
        // The engine is tested for null first, because the factory may not have run yet when
        // start() returns.
        return QTest::qWaitFor([this] { return engine && !engine->opens.isEmpty(); }, 5000);
    }

    // A movie request has neither a channel nor a list, so the session's channel keys have nothing
    // to step through.
    bool startMovie()
    {
        PlayerRequest request;
        request.kind = ContentKind::Vod;
        request.title = QStringLiteral("Film");
        request.streamUrl = QStringLiteral("http://h/movie/u/p/7.mkv");
        request.progressKey = QStringLiteral("vod:7");
        return start(request);
    }

    // Starts on channel 1 of a list numbered from 1 to the given count. The count must be at least
    // 1, because front() is read from the list.
    bool startLive(int channels)
    {
        auto list = std::make_shared<std::vector<LiveChannel>>();
        for (int i = 1; i <= channels; ++i)
            list->push_back(channel(QString::number(i)));
        PlayerRequest request;
        request.kind = ContentKind::Live;
        request.title = list->front().name;
        request.streamUrl = QStringLiteral("http://h/live/u/p/1.ts");
        request.channel = list->front();
        // The list is handed over as a shared pointer, so it lives on after this method has
        // returned.
        request.channels = list;
        return start(request);
    }
};

} // namespace

// Tests the key rules at two levels. The tables call keyActionFor() with a made-up state and
// compare the action alone. The other slots start a session in a Harness, drive it with
// handleKey(), back() and the control methods, and read the outcome from the session and from what
// the ScriptedEngine recorded: opens, volumes and selected tracks.
class TestPlayerInput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keyMap_data()
    {
        QTest::addColumn<bool>("switcherOpen");
        QTest::addColumn<bool>("controlsVisible");
        QTest::addColumn<bool>("liveWithList");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<int>("action");

        // The values must be streamed in the order of the columns above. The action goes in as an
        // int because its column is declared as one.
        const auto row = [](const char *name, bool open, bool visible, bool live, int key, bool repeat, Action action) {
            QTest::newRow(name) << open << visible << live << key << repeat << int(action);
        };
        // The switcher's own traversal takes every key.
        row("switcher open: Left", true, false, true, Qt::Key_Left, false, PlayerSession::KeyNotHandled);
        row("switcher open: Down", true, true, true, Qt::Key_Down, false, PlayerSession::KeyNotHandled);
        // Space plays or pauses elsewhere, so this row also shows that the open switcher is
        // considered before the desktop keys.
        row("switcher open: Space", true, true, true, Qt::Key_Space, false, PlayerSession::KeyNotHandled);
        // Live with a channel list.
        row("live, shown: Left opens the switcher", false, true, true, Qt::Key_Left, false, PlayerSession::KeyOpenSwitcher);
        row("live, hidden: Left opens the switcher", false, false, true, Qt::Key_Left, false, PlayerSession::KeyOpenSwitcher);
        // One action with two meanings, focus or channel. With the controls hidden the same key
        // gives the plain KeyPreviousChannel.
        row("live, shown: Up moves focus or zaps back", false, true, true, Qt::Key_Up, false,
            PlayerSession::KeyFocusUpOrPreviousChannel);
        // Unlike Up, Down changes the channel even while the controls are shown, with no focus
        // move as an alternative.
        row("live, shown: Down zaps on", false, true, true, Qt::Key_Down, false, PlayerSession::KeyNextChannel);
        row("live, shown: Enter activates the focused control", false, true, true, Qt::Key_Return, false,
            PlayerSession::KeyNotHandled);
        row("live, shown: Select too", false, true, true, Qt::Key_Select, false, PlayerSession::KeyNotHandled);
        row("live, shown: Right moves focus", false, true, true, Qt::Key_Right, false, PlayerSession::KeyNotHandled);
        row("live, hidden: Up zaps back", false, false, true, Qt::Key_Up, false, PlayerSession::KeyPreviousChannel);
        row("live, hidden: Down zaps on", false, false, true, Qt::Key_Down, false, PlayerSession::KeyNextChannel);
        // Qt has separate codes for the numpad's Enter and the main Return key, so both need to be
        // covered.
        row("live, hidden: numpad Enter shows the controls", false, false, true, Qt::Key_Enter, false,
            PlayerSession::KeyShowControls);
        row("live, hidden: Right shows the controls", false, false, true, Qt::Key_Right, false,
            PlayerSession::KeyShowControls);
        row("live, hidden: Escape is the navigator's", false, false, true, Qt::Key_Escape, false,
            PlayerSession::KeyNotHandled);
        // A movie, or a live channel without a list to step through.
        row("movie, shown: Up moves focus", false, true, false, Qt::Key_Up, false, PlayerSession::KeyNotHandled);
        row("movie, shown: Left moves focus", false, true, false, Qt::Key_Left, false, PlayerSession::KeyNotHandled);
        row("movie, shown: Enter activates", false, true, false, Qt::Key_Return, false, PlayerSession::KeyNotHandled);
        row("movie, hidden: Enter shows the controls", false, false, false, Qt::Key_Return, false,
            PlayerSession::KeyShowControls);
        row("movie, hidden: Right shows the controls", false, false, false, Qt::Key_Right, false,
            PlayerSession::KeyShowControls);
        // Right shows the hidden controls of a movie but Left does not. Left acts only where there
        // is a channel list to open.
        row("movie, hidden: Left does nothing", false, false, false, Qt::Key_Left, false, PlayerSession::KeyNotHandled);
        row("movie, hidden: Down does nothing", false, false, false, Qt::Key_Down, false, PlayerSession::KeyNotHandled);
        // Held keys: the repeats are nobody's here, Up and Down included (no zapping per repeat).
        row("live, hidden: held Down", false, false, true, Qt::Key_Down, true, PlayerSession::KeyNotHandled);
        row("live, hidden: held Up", false, false, true, Qt::Key_Up, true, PlayerSession::KeyNotHandled);
        row("live, shown: held Up", false, true, true, Qt::Key_Up, true, PlayerSession::KeyNotHandled);
        row("live, hidden: held Left", false, false, true, Qt::Key_Left, true, PlayerSession::KeyNotHandled);
        row("movie, hidden: held Enter", false, false, false, Qt::Key_Return, true, PlayerSession::KeyNotHandled);
        row("movie, hidden: held Right", false, false, false, Qt::Key_Right, true, PlayerSession::KeyNotHandled);
        row("movie, shown: held Up", false, true, false, Qt::Key_Up, true, PlayerSession::KeyNotHandled);
        // Desktop keys, where the remote's map leaves them alone.
        row("movie, shown: Space plays or pauses", false, true, false, Qt::Key_Space, false, PlayerSession::KeyTogglePlay);
        row("live, hidden: Space plays or pauses", false, false, true, Qt::Key_Space, false, PlayerSession::KeyTogglePlay);
        row("movie, hidden: M mutes", false, false, false, Qt::Key_M, false, PlayerSession::KeyToggleMute);
        row("live, shown: F goes full screen", false, true, true, Qt::Key_F, false, PlayerSession::KeyToggleFullScreen);
        // A held Space must not repeat, or playback would flip between playing and paused for as
        // long as the key is down.
        row("held Space", false, true, false, Qt::Key_Space, true, PlayerSession::KeyNotHandled);
        row("switcher open: M", true, false, true, Qt::Key_M, false, PlayerSession::KeyNotHandled);
    }
    void keyMap()
    {
        QFETCH(bool, switcherOpen);
        QFETCH(bool, controlsVisible);
        QFETCH(bool, liveWithList);
        QFETCH(int, key);
        QFETCH(bool, autoRepeat);
        QFETCH(int, action);
        // The three values fill the first members of KeyState by position, so a member inserted
        // before or between them would shift this whole table. Members not listed keep their
        // defaults.
        const PlayerSession::KeyState state{switcherOpen, controlsVisible, liveWithList};
        QCOMPARE(int(PlayerSession::keyActionFor(state, key, autoRepeat)), action);
    }

    // The keys remotes send, and the digits: one row per key and state. The state is
    // "live+list", "live" (no list to step through), "series" (with a next episode), "movie",
    // with "+entry" while a number is typed, "+hidden" with the controls hidden, "+switcher".
    void remoteKeys_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<int>("action");

        // Builds the row's name from its parts, for example "movie: MediaPlay held", so a failure
        // names the state, the key and whether it was a repeat.
        const auto row = [](const char *state, const char *keyName, int key, bool repeat, Action action) {
            QTest::addRow("%s: %s%s", state, keyName, repeat ? " held" : "") << QString::fromLatin1(state) << key
                                                                            << repeat << int(action);
        };
        using S = PlayerSession;
        row("movie", "MediaPlay", Qt::Key_MediaPlay, false, S::KeyPlay);
        row("movie+hidden", "MediaPause", Qt::Key_MediaPause, false, S::KeyPause);
        row("live+list", "MediaTogglePlayPause", Qt::Key_MediaTogglePlayPause, false, S::KeyTogglePlay);
        row("movie", "Play", Qt::Key_Play, false, S::KeyTogglePlay);
        // A repeat of the play key is refused, in contrast to the volume keys further down, which
        // act on repeats as well.
        row("movie", "MediaPlay", Qt::Key_MediaPlay, true, S::KeyNotHandled);
        row("live+list", "MediaStop", Qt::Key_MediaStop, false, S::KeyExit);
        row("movie+hidden", "MediaStop", Qt::Key_MediaStop, false, S::KeyExit);
        // The direction is the reverse of the arrow keys: ChannelUp goes to the next channel,
        // while the Up arrow goes to the previous one.
        row("live+list", "ChannelUp", Qt::Key_ChannelUp, false, S::KeyNextChannel);
        row("live+list+hidden", "ChannelUp", Qt::Key_ChannelUp, true, S::KeyNotHandled);
        row("live+list", "ChannelDown", Qt::Key_ChannelDown, false, S::KeyPreviousChannel);
        row("live+list+hidden", "MediaNext", Qt::Key_MediaNext, false, S::KeyNextChannel);
        row("live+list", "MediaPrevious", Qt::Key_MediaPrevious, false, S::KeyPreviousChannel);
        // A live channel without a list has nothing to step to, so the key is left alone.
        row("live", "ChannelUp", Qt::Key_ChannelUp, false, S::KeyNotHandled);
        row("series", "MediaNext", Qt::Key_MediaNext, false, S::KeyNextEpisode);
        // In a series ChannelUp means the same as MediaNext. There is no counterpart backwards:
        // MediaPrevious is not handled there.
        row("series", "ChannelUp", Qt::Key_ChannelUp, false, S::KeyNextEpisode);
        row("series", "MediaNext", Qt::Key_MediaNext, true, S::KeyNotHandled);
        row("series", "MediaPrevious", Qt::Key_MediaPrevious, false, S::KeyNotHandled);
        row("movie", "MediaNext", Qt::Key_MediaNext, false, S::KeyNotHandled);
        row("movie", "VolumeUp", Qt::Key_VolumeUp, false, S::KeyVolumeUp);
        // Volume is where a held key is wanted: each repeat counts as another step, also with the
        // controls hidden.
        row("live+list+hidden", "VolumeDown", Qt::Key_VolumeDown, true, S::KeyVolumeDown);
        row("movie", "VolumeMute", Qt::Key_VolumeMute, false, S::KeyToggleMute);
        row("live+list+hidden", "Info", Qt::Key_Info, false, S::KeyShowInfo);
        row("movie", "Subtitle", Qt::Key_Subtitle, false, S::KeyCycleSubtitle);
        row("live+list+hidden", "AudioCycleTrack", Qt::Key_AudioCycleTrack, false, S::KeyCycleAudio);
        row("movie+hidden", "Menu", Qt::Key_Menu, false, S::KeyOpenTracks);
        row("live+list+hidden", "Guide", Qt::Key_Guide, false, S::KeyOpenGuide);
        // The guide depends on the stream being live, not on having a channel list; for a movie
        // the key is not handled.
        row("live", "Guide", Qt::Key_Guide, false, S::KeyOpenGuide);
        row("movie", "Guide", Qt::Key_Guide, false, S::KeyNotHandled);
        // The open switcher also holds back keys that work in the other states, such as volume and
        // stop.
        row("live+list+switcher", "VolumeUp", Qt::Key_VolumeUp, false, S::KeyNotHandled);
        row("live+list+switcher", "MediaStop", Qt::Key_MediaStop, false, S::KeyNotHandled);
        // The digits and 0.
        row("live+list", "1", Qt::Key_1, false, S::KeyDigit);
        row("live+list+hidden", "9", Qt::Key_9, false, S::KeyDigit);
        // Digits need a live stream but no list to step through, so this state takes them too.
        row("live", "5", Qt::Key_5, false, S::KeyDigit);
        row("live+list", "0 alone", Qt::Key_0, false, S::KeyLastChannel);
        row("live+hidden", "0 alone", Qt::Key_0, false, S::KeyLastChannel);
        // The number being typed decides what 0 means: here it is a digit, while alone it asks for
        // the last channel.
        row("live+list+entry", "0 after a digit", Qt::Key_0, false, S::KeyDigit);
        row("live+list+entry", "Enter", Qt::Key_Return, false, S::KeyNumberEnter);
        // Enter and Select end a typed number even with the controls hidden, where Enter would
        // otherwise show them.
        row("live+list+entry+hidden", "Select", Qt::Key_Select, false, S::KeyNumberEnter);
        row("live+list", "1", Qt::Key_1, true, S::KeyNotHandled);
        row("live+list", "0", Qt::Key_0, true, S::KeyNotHandled);
        row("movie", "1", Qt::Key_1, false, S::KeyNotHandled);
        row("movie", "0", Qt::Key_0, false, S::KeyNotHandled);
        row("live+list+switcher", "1", Qt::Key_1, false, S::KeyNotHandled);
        // Without a number typed, Enter keeps its meaning.
        row("live+list", "Enter", Qt::Key_Return, false, S::KeyNotHandled);
        row("live+list+hidden", "Enter", Qt::Key_Return, false, S::KeyShowControls);
    }
    void remoteKeys()
    {
        QFETCH(QString, state);
        QFETCH(int, key);
        QFETCH(bool, autoRepeat);
        QFETCH(int, action);
        PlayerSession::KeyState s;
        // "live" is also the start of "live+list", so such a state sets both this flag and the
        // next one.
        s.isLive = state.startsWith(QLatin1String("live"));
        s.liveWithChannelList = state.startsWith(QLatin1String("live+list"));
        s.hasNextEpisode = state.startsWith(QLatin1String("series"));
        s.numberEntryActive = state.contains(QLatin1String("+entry"));
        // The controls count as shown unless the state says otherwise. So "live+list+entry+hidden"
        // sets isLive, liveWithChannelList and numberEntryActive, and leaves controlsVisible
        // false.
        s.controlsVisible = !state.contains(QLatin1String("+hidden"));
        s.switcherOpen = state.contains(QLatin1String("+switcher"));
        QCOMPARE(int(PlayerSession::keyActionFor(s, key, autoRepeat)), action);
    }

    // Digits typed in the player fill the session's entry; Back drops the number before it
    // leaves the player.
    void digitsFillTheEntry()
    {
        Harness h;
        QVERIFY(h.startLive(3));
        QSignalSpy entered(h.session.numberEntry(), &ChannelNumberEntry::entered);
        QSignalSpy exits(&h.session, &PlayerSession::exitRequested);
        h.session.handleKey(Qt::Key_1, false);
        h.session.handleKey(Qt::Key_0, false); // after a digit, 0 is a digit
        // Had the 0 been taken as the key for the last channel, the box would still read "1_".
        QCOMPARE(h.session.numberEntry()->text(), QStringLiteral("10_"));
        // This first Back is used up by the typed number, so no exit is requested.
        h.session.back();
        QVERIFY(!h.session.numberEntry()->active());
        QCOMPARE(exits.size(), 0);
        // Typing starts afresh after Back: the number entered next must be 4, not 104.
        h.session.handleKey(Qt::Key_4, false);
        QCOMPARE(h.session.handleKey(Qt::Key_Return, false), int(PlayerSession::KeyNumberEnter));
        QCOMPARE(entered.size(), 1);
        QCOMPARE(entered.first().first().toInt(), 4);
        QCOMPARE(h.engine->opens.size(), 1); // tuning is the screen's, through the lookup
    }

    // 0 and the "Previous channel" control toggle between the last two channels, also after
    // the player was left and opened again on another channel.
    void thePreviousChannelToggles()
    {
        // Declared before both harnesses, so it outlives the sessions that are given its address
        // and carries the channel from one to the other.
        LiveChannelHistory history;
        auto list = std::make_shared<std::vector<LiveChannel>>();
        for (int i = 1; i <= 5; ++i)
            list->push_back(channel(QString::number(i)));
        {
            Harness h;
            // Set before the start, so that the first channel is already recorded in the history.
            h.session.setChannelHistory(&history);
            QVERIFY(h.startLive(5));
            QVERIFY(!h.session.hasPreviousChannel());
            // The key still gives its action when there is no channel to go back to; what must not
            // happen is a second open.
            QCOMPARE(h.session.handleKey(Qt::Key_0, false), int(PlayerSession::KeyLastChannel));
            QCOMPARE(h.engine->opens.size(), 1); // nothing before the first channel
        }
        // Another player, on channel 4 of the same list: the one before is channel 1.
        Harness h;
        h.session.setChannelHistory(&history);
        PlayerRequest request;
        request.kind = ContentKind::Live;
        // The index counts from 0, so [3] is the channel with id "4".
        request.title = (*list)[3].name;
        request.streamUrl = QStringLiteral("http://h/live/u/p/4.ts");
        request.channel = (*list)[3];
        request.channels = list;
        // Starting on channel 4 records it as watched, which pushes channel 1 into the place of
        // the previous one.
        QVERIFY(h.start(request));
        QVERIFY(h.session.hasPreviousChannel());
        // Without an active source there is no tuning; the history itself is what is tested.
        const auto previous = history.previous(QString());
        QVERIFY(previous);
        QCOMPARE(previous->channel.streamId, QStringLiteral("1"));
        // The history returns the list along with the channel, so whoever goes back can keep
        // stepping through it.
        QCOMPARE(previous->channels->size(), size_t(5));
        // A toggle: watching the previous makes the current one the previous.
        history.watched(QString(), previous->channel, previous->channels);
        // After the start, 4 is current and 1 is previous. Watching 1 swaps them, and watching 4
        // again swaps them back.
        QCOMPARE(history.previous(QString())->channel.streamId, QStringLiteral("4"));
        history.watched(QString(), (*list)[3], list);
        QCOMPARE(history.previous(QString())->channel.streamId, QStringLiteral("1"));
        // Another account's channel has no "before".
        history.watched(QStringLiteral("other"), (*list)[1], list);
        QVERIFY(!history.previous(QStringLiteral("other")));
        // Watching a channel under another account also drops what was remembered for the first
        // one.
        QVERIFY(!history.previous(QString()));
    }

    // Volume keys step by 5 within 0..100 and say where they are; a step up ends mute.
    void volumeSteps()
    {
        Harness h;
        QVERIFY(h.startMovie());
        h.session.handleKey(Qt::Key_VolumeUp, false);
        // A step up stops at 100. The two steps down that follow, the second of them an
        // auto-repeat, lead through 95 to 90.
        QCOMPARE(h.session.volume(), 100);
        h.session.handleKey(Qt::Key_VolumeDown, false);
        h.session.handleKey(Qt::Key_VolumeDown, true);
        QCOMPARE(h.session.volume(), 90);
        QCOMPARE(h.session.notice(), QStringLiteral("Volume 90"));
        QCOMPARE(h.engine->volumes.last(), 90);
        h.session.handleKey(Qt::Key_VolumeMute, false);
        QVERIFY(h.session.muted());
        // Muting sends 0 to the engine, while the session remembers the level of 90 for later.
        QCOMPARE(h.engine->volumes.last(), 0);
        h.session.handleKey(Qt::Key_VolumeUp, false);
        QVERIFY(!h.session.muted());
        // The step starts from the remembered 90, not from the muted 0, so the engine gets 95.
        QCOMPARE(h.engine->volumes.last(), 95);
        h.session.handleKey(Qt::Key_VolumeMute, false);
        h.session.handleKey(Qt::Key_VolumeMute, false);
        QCOMPARE(h.engine->volumes.last(), 95); // unmuting comes back to the level, not to 100
        // Thirty steps of 5 make 150, more than the 95 there is to lose, so the level has to stop
        // at 0 instead of going negative.
        for (int i = 0; i < 30; ++i)
            h.session.changeVolume(-5);
        QCOMPARE(h.session.volume(), 0);
        // A level set from elsewhere is where the keys step from.
        h.engine->reportVolume(40);
        QCOMPARE(h.session.volume(), 40);
        h.session.handleKey(Qt::Key_VolumeUp, false);
        // The step counts from the reported 40. From the session's own earlier level of 0 it would
        // have given 5.
        QCOMPARE(h.engine->volumes.last(), 45);
    }

    // Subtitle and audio keys go through the media's tracks, subtitles through "Off" as well.
    void trackKeysCycle()
    {
        Harness h;
        QVERIFY(h.startMovie());
        PlayerTracks tracks;
        using T = PlayerTrack::Type;
        // This engine lists "auto" and "no" among the tracks, so the cycling has to pass over
        // entries that are no real audio track.
        tracks.audio = {track(T::Audio, "auto"), track(T::Audio, "no"), track(T::Audio, "1", "English", "eng"),
                        track(T::Audio, "2", {}, "deu")};
        tracks.subtitle = {track(T::Subtitle, "auto"), track(T::Subtitle, "no"), track(T::Subtitle, "1", {}, "eng")};
        h.engine->tracks(tracks);

        h.session.handleKey(Qt::Key_AudioCycleTrack, false);
        // Nothing has been chosen yet, so the first press goes to the first real track.
        QCOMPARE(h.engine->selected.last().id, QStringLiteral("1"));
        QCOMPARE(h.session.notice(), QStringLiteral("Audio: English · eng"));
        h.session.handleKey(Qt::Key_AudioCycleTrack, false);
        // Track 2 has no title, so the notice shows just its language.
        QCOMPARE(h.session.notice(), QStringLiteral("Audio: deu"));
        h.session.handleKey(Qt::Key_AudioCycleTrack, false);
        QCOMPARE(h.engine->selected.last().id, QStringLiteral("1")); // wraps, never to "no"

        h.session.handleKey(Qt::Key_Subtitle, false);
        // For subtitles the cycle starts with "Off", whose id is "no", then goes to track 1 and
        // back to "Off". The "auto" entry is skipped.
        QCOMPARE(h.session.notice(), QStringLiteral("Subtitles: Off"));
        h.session.handleKey(Qt::Key_Subtitle, false);
        QCOMPARE(h.session.notice(), QStringLiteral("Subtitles: eng"));
        h.session.handleKey(Qt::Key_Subtitle, false);
        QCOMPARE(h.engine->selected.last().id, QStringLiteral("no"));
    }

    // The session carries out its part of a key and reads the state from itself.
    void keysDriveTheSession()
    {
        Harness h;
        QVERIFY(h.startLive(3));
        QVERIFY(h.session.liveWithChannelList());
        QSignalSpy exits(&h.session, &PlayerSession::exitRequested);

        // handleKey() returns the action and also carries out the session's share of it: the
        // switcher is open afterwards.
        QCOMPARE(h.session.handleKey(Qt::Key_Left, false), int(PlayerSession::KeyOpenSwitcher));
        QVERIFY(h.session.switcherOpen());
        // The same key would change the channel with the switcher closed, so this shows that the
        // state is read anew for each key.
        QCOMPARE(h.session.handleKey(Qt::Key_Down, false), int(PlayerSession::KeyNotHandled));
        // Back with the switcher open closes only the switcher.
        h.session.back();
        QVERIFY(!h.session.switcherOpen());
        QCOMPARE(exits.size(), 0);

        // Does what the timer would do when its time is up, which in this harness is an hour away.
        h.session.expireHideTimer();
        QVERIFY(!h.session.controlsVisible());
        QCOMPARE(h.session.handleKey(Qt::Key_Return, false), int(PlayerSession::KeyShowControls));
        QVERIFY(h.session.controlsVisible());
        // Showing the controls by key has to start the timer as well, or they would stay on the
        // picture.
        QVERIFY(h.session.hideTimerActive());

        QCOMPARE(h.session.handleKey(Qt::Key_M, false), int(PlayerSession::KeyToggleMute));
        QVERIFY(h.session.muted());

        // The switcher is closed and no number is typed, so nothing is left to use up this Back
        // and it asks to leave the player.
        h.session.back();
        QCOMPARE(exits.size(), 1);
    }

    // Up and Down held over a live channel: the first press of each opens one stream, its
    // auto-repeats none, however many the keyboard or remote sends.
    void heldUpOrDownOpensOneStreamPerPress_data()
    {
        QTest::addColumn<bool>("controlsVisible");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("afterTwoPresses"); // stream id of the last open
        // Playback starts on channel 1 of 5, so two presses of Down lead to 2 and then 3.
        QTest::newRow("controls hidden, Down") << false << int(Qt::Key_Down) << "3";
        // Up from channel 1 wraps around to the end of the list: the first press opens 5, the
        // second 4.
        QTest::newRow("controls hidden, Up") << false << int(Qt::Key_Up) << "4";
        QTest::newRow("controls shown, Down") << true << int(Qt::Key_Down) << "3";
    }
    void heldUpOrDownOpensOneStreamPerPress()
    {
        QFETCH(bool, controlsVisible);
        QFETCH(int, key);
        QFETCH(QString, afterTwoPresses);
        // Changing channels needs an active source, which a signed-in account provides. It is
        // declared before the harness, so it outlives the session that holds a pointer to it.
        StateFixture account;
        QVERIFY(account.signInXtream());
        Harness h;
        h.session.setActiveSource(&account.container->activeSource());
        QVERIFY(h.startLive(5));
        if (!controlsVisible)
            h.session.expireHideTimer();
        QCOMPARE(h.session.controlsVisible(), controlsVisible);
        // Starting already opened one stream, so the presses are counted from here.
        const qsizetype before = h.engine->opens.size();
        for (int press = 1; press <= 2; ++press) {
            h.session.handleKey(key, false);
            // Each repeat has to report that it was not handled, and the check after the loop
            // shows that none of them opened a stream.
            for (int repeat = 0; repeat < 25; ++repeat)
                QCOMPARE(h.session.handleKey(key, true), int(PlayerSession::KeyNotHandled));
            // Checked after each press, not just at the end, so one press opening two streams
            // cannot make up for another opening none.
            QCOMPARE(h.engine->opens.size(), before + press);
        }
        // The slash and the dot pin down the whole id: "/3." does not match a stream called 13 or
        // 30.
        QVERIFY2(h.engine->opens.last().url.contains(QStringLiteral("/") + afterTwoPresses + QStringLiteral(".")),
                 qPrintable(h.engine->opens.last().url));
    }

    // The playlist's headers go to the engine with the stream; the account's own user agent
    // fills in only where the playlist names none.
    void streamHeaders_data()
    {
        QTest::addColumn<QVariantMap>("channel");
        QTest::addColumn<QString>("accountAgent"); // null: none
        QTest::addColumn<QVariantMap>("opened");
        const QVariantMap referrer{{"Referer", "https://site.example/"}};
        QTest::newRow("channel headers only") << referrer << QString() << referrer;
        QTest::newRow("account agent added")
            << referrer << QStringLiteral("Kodi/20.2")
            << QVariantMap{{"Referer", "https://site.example/"}, {"User-Agent", "Kodi/20.2"}};
        // Both sides name a User-Agent here, and the result must contain just the channel's.
        QTest::newRow("the channel's agent wins")
            << QVariantMap{{"User-Agent", "Channel/1"}} << QStringLiteral("Kodi/20.2")
            << QVariantMap{{"User-Agent", "Channel/1"}};
        QTest::newRow("account agent alone") << QVariantMap{} << QStringLiteral("Kodi/20.2")
                                             << QVariantMap{{"User-Agent", "Kodi/20.2"}};
        QTest::newRow("nothing: libmpv's defaults") << QVariantMap{} << QString() << QVariantMap{};
    }

    // First merges the headers through streamHeadersFor() with a source built by hand, then starts
    // a session without any source to see what arrives at the engine.
    void streamHeaders()
    {
        QFETCH(QVariantMap, channel);
        QFETCH(QString, accountAgent);
        QFETCH(QVariantMap, opened);
        PlayerRequest request;
        request.kind = ContentKind::Live;
        request.streamUrl = QStringLiteral("http://h/1.m3u8");
        request.headers = StreamHeaders::fromMap(channel);
        ActiveSource source;
        source.profile.sourceTypeIndex = 1;
        // A null text in the table means that the account names no agent, so the profile is left
        // as it was created.
        if (!accountAgent.isNull())
            source.profile.userAgent = accountAgent;
        QCOMPARE(PlayerSession::streamHeadersFor(request, &source).toMap(), opened);

        // Without an account (a test harness) the request's own headers reach the engine.
        Harness h;
        QVERIFY(h.start(request));
        QCOMPARE(h.engine->opens.last().headers, request.headers);
    }

    // Stepping takes at least two channels. With a list of one, Left finds no switcher to open,
    // although the channel still counts in channelCount().
    void aSingleChannelIsNotAListToStepThrough()
    {
        Harness h;
        QVERIFY(h.startLive(1));
        QVERIFY(!h.session.liveWithChannelList());
        QCOMPARE(h.session.channelCount(), 1); // the list button and its sheet stay
        QCOMPARE(h.session.handleKey(Qt::Key_Left, false), int(PlayerSession::KeyNotHandled));
        QVERIFY(!h.session.switcherOpen());
    }

    void controlsHideWhenTheTimeIsUp()
    {
        // Five seconds instead of the harness's usual hour, so the check of the remaining time
        // below shows that the configured value is really used.
        Harness h(5000);
        QVERIFY(h.startMovie());
        QVERIFY(h.session.controlsVisible());
        QVERIFY(h.session.hideTimerActive());
        QVERIFY(h.session.hideTimerRemainingMs() > 4000);

        h.session.expireHideTimer();
        QVERIFY(!h.session.controlsVisible());
        // Being hidden and having a stopped timer go together; the checks below keep the two in
        // step for each way of hiding.
        QVERIFY(!h.session.hideTimerActive());
        // A control action while hidden starts no timer.
        h.session.toggleMute();
        QVERIFY(!h.session.hideTimerActive());

        // A tap shows them with the timer running, another hides them with it stopped.
        h.session.toggleControls();
        QVERIFY(h.session.controlsVisible());
        QVERIFY(h.session.hideTimerActive());
        h.session.toggleControls();
        QVERIFY(!h.session.controlsVisible());
        QVERIFY(!h.session.hideTimerActive());

        // Shows the controls once more, so that a running timer exists for close() to stop.
        h.session.toggleControls();
        h.session.close();
        QVERIFY(!h.session.hideTimerActive());
    }

    // The number in each row picks a case of the switch in the test, so a new row needs a case
    // there too. Without one nothing is called, and the check for a running timer fails.
    void controlActionsStartTheTimerAgain_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("play/pause") << 0;
        QTest::newRow("back 10 s") << 1;
        QTest::newRow("seek bar") << 2;
        QTest::newRow("mute") << 3;
        QTest::newRow("fit") << 4;
        QTest::newRow("next channel") << 5;
        QTest::newRow("previous channel") << 6;
    }
    void controlActionsStartTheTimerAgain()
    {
        QFETCH(int, action);
        Harness h;
        // A live list is needed for the two channel rows. No account is set, so those rows are
        // about the timer and not about a new stream.
        QVERIFY(h.startLive(3));
        // Shown without a running timer: only the action can start it.
        h.session.expireHideTimer();
        // Shows the controls without starting the timer, unlike toggleControls(). The check that
        // follows makes sure of it, as otherwise the test would pass without the action doing
        // anything.
        h.session.setControlsVisible(true);
        QVERIFY(!h.session.hideTimerActive());
        switch (action) {
        case 0: h.session.togglePlaying(); break;
        case 1: h.session.seekBy(-10); break;
        case 2: h.session.seek(5000000); break;
        case 3: h.session.toggleMute(); break;
        case 4: h.session.toggleFit(); break;
        case 5: h.session.nextChannel(); break;
        case 6: h.session.previousChannel(); break;
        }
        QVERIFY(h.session.hideTimerActive());
        // The action must restart the time without hiding the controls on the way.
        QVERIFY(h.session.controlsVisible());
    }

    void trackLabels_data()
    {
        QTest::addColumn<PlayerTrack>("track");
        // The size of the picture being shown. A default QSize() is invalid and stands for no
        // picture yet.
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QString>("label");
        using T = PlayerTrack::Type;
        // The title "Main" does not appear: once the track has a size, the label is made from
        // size, rate and codec.
        QTest::newRow("video: size, rate, codec") << track(T::Video, "1", "Main", {}, "h264", 1920, 1080, 25) << QSize()
                                                  << "1920x1080 \u00B7 25fps \u00B7 H264";
        // The rate is rounded to a whole number, so 29.97 becomes 30, and a missing codec leaves
        // no separator behind.
        QTest::newRow("video: 29.97 fps rounds, no codec") << track(T::Video, "1", {}, {}, {}, 1280, 720, 29.97)
                                                           << QSize() << "1280x720 \u00B7 30fps";
        // The automatic entry has no size of its own, so it borrows the picture's; without a
        // picture it falls back to "Track" and its id.
        QTest::newRow("video auto: the picture's size") << PlayerTrack::automatic(T::Video) << QSize(640, 360) << "640x360";
        QTest::newRow("video auto before a picture") << PlayerTrack::automatic(T::Video) << QSize() << "Track auto";
        QTest::newRow("video: only a title") << track(T::Video, "3", "Angle 2") << QSize() << "Angle 2";
        QTest::newRow("audio: title and language") << track(T::Audio, "1", "English", "eng") << QSize() << "English \u00B7 eng";
        QTest::newRow("audio: language only") << track(T::Audio, "2", {}, "deu") << QSize() << "deu";
        // With neither title nor language, the id is what remains to tell the tracks apart.
        QTest::newRow("audio: neither") << track(T::Audio, "2") << QSize() << "Track 2";
        // "Off" is not made here: the label functions treat "no" like any other id, and the
        // session's subtitle rows say "Off".
        QTest::newRow("audio none entry") << PlayerTrack::none(T::Audio) << QSize() << "Track no";
        QTest::newRow("subtitle: title only") << track(T::Subtitle, "4", "Français") << QSize() << "Français";
    }
    void trackLabels()
    {
        QFETCH(PlayerTrack, track);
        QFETCH(QSize, picture);
        QFETCH(QString, label);
        // The type picks the label function. The picture goes to the video one alone, so the other
        // rows pass an empty size.
        switch (track.type) {
        case PlayerTrack::Type::Video:
            QCOMPARE(TrackLabels::video(track, picture), label);
            break;
        case PlayerTrack::Type::Audio:
            QCOMPARE(TrackLabels::audio(track), label);
            break;
        case PlayerTrack::Type::Subtitle:
            QCOMPARE(TrackLabels::subtitle(track), label);
            break;
        }
    }

    // The columns through the session: which rows, which is marked, and a choice's effect.
    void trackColumnsAndChoices()
    {
        Harness h;
        QVERIFY(h.startMovie());
        using T = PlayerTrack::Type;
        PlayerTracks tracks;
        // These lists hold real tracks only, so any "Track auto", "Track no" or "Off" row seen
        // below was added by the session.
        tracks.video << track(T::Video, "1", {}, {}, "h264", 640, 360, 25);
        tracks.audio << track(T::Audio, "1", "English", "eng") << track(T::Audio, "2");
        tracks.subtitle << track(T::Subtitle, "1", "English", "eng");
        h.engine->tracks(tracks);

        // Turns a column into short texts, with a star after the marked row, so one comparison
        // covers the rows, their order and the mark.
        const auto labels = [&h](const QString &type) {
            QStringList out;
            for (const QVariant &row : h.session.trackRows(type)) {
                const QVariantMap map = row.toMap();
                out << map.value("label").toString() + (map.value("marked").toBool() ? "*" : "");
            }
            return out;
        };
        // Video gets an automatic row but none for switching it off; audio gets both, and
        // subtitles just "Off".
        QCOMPARE(labels("video"), (QStringList{"Track auto*", "640x360 \u00B7 25fps \u00B7 H264"}));
        QCOMPARE(labels("audio"), (QStringList{"Track auto*", "Track no", "English \u00B7 eng", "Track 2"}));
        // While subtitles are automatic, nothing is marked.
        QCOMPARE(labels("subtitle"), (QStringList{"Off", "English \u00B7 eng"}));

        h.session.selectTrack("subtitle", "no");
        // The choice has to reach the engine too, not just move the mark in the column.
        QCOMPARE(h.engine->selected.last().id, QStringLiteral("no"));
        QCOMPARE(labels("subtitle"), (QStringList{"Off*", "English \u00B7 eng"}));
        h.session.selectTrack("subtitle", "1");
        QCOMPARE(labels("subtitle"), (QStringList{"Off", "English \u00B7 eng*"}));
        h.session.selectTrack("audio", "2");
        QCOMPARE(h.engine->selected.last().type, T::Audio);
        // The mark has moved from "Track auto" to the chosen row, and no other row is marked.
        QCOMPARE(labels("audio"), (QStringList{"Track auto", "Track no", "English \u00B7 eng", "Track 2*"}));
        // An id the media does not have selects nothing.
        const qsizetype before = h.engine->selected.size();
        h.session.selectTrack("audio", "9");
        // The engine must not be asked at all: the number of recorded selections stays the same.
        QCOMPARE(h.engine->selected.size(), before);
    }
};

QTEST_MAIN(TestPlayerInput)
#include "tst_player_input.moc"
