import Telvora
import QtQuick
import QtTest
import TelvoraTest

// Catch-up in the player inside the real navigator and router. The test panel's channel "News
// One" keeps a three-day archive and its guide has a programme that has ended and one on air;
// every stream and archive address the panel is asked for plays the demo server's live picture,
// and the panel records which address was asked for. Every step ends with focus on a shown item.
Item {
    id: root
    width: 1280
    height: 800

    AppNavigator {
        id: navigator
        anchors.fill: parent
        focus: true
    }

    LiveChannelsState { id: channels; categoryId: "5" }

    TestCase {
        id: test
        name: "PlayerCatchup"
        when: windowShown

        // Whole minutes, as archive addresses name them: the past programme ran from two hours
        // to one hour ago, the one on air started half an hour ago.
        property real now: 0
        readonly property real pastStart: Math.floor(now / 60) * 60 - 7200
        readonly property real onAirStart: Math.floor(now / 60) * 60 - 1800

        function stamp(utc) {
            const d = new Date(utc * 1000)
            const two = (n) => (n < 10 ? "0" : "") + n
            return "" + d.getUTCFullYear() + two(d.getUTCMonth() + 1) + two(d.getUTCDate()) + two(d.getUTCHours())
                    + two(d.getUTCMinutes()) + two(d.getUTCSeconds()) + " +0000"
        }

        // The panel names no time zone: archive times are in UTC.
        function panelTime(utc) {
            const d = new Date(utc * 1000)
            const two = (n) => (n < 10 ? "0" : "") + n
            return d.getUTCFullYear() + "-" + two(d.getUTCMonth() + 1) + "-" + two(d.getUTCDate()) + ":"
                    + two(d.getUTCHours()) + "-" + two(d.getUTCMinutes())
        }

        function programme(start, stop, title) {
            return "<programme channel=\"news.one\" start=\"" + stamp(start) + "\" stop=\"" + stamp(stop)
                    + "\"><title>" + title + "</title></programme>\n"
        }

        function focused() {
            return root.Window.activeFocusItem
        }

        function settled() {
            compare(FocusCheck.settledProblem(root), "")
        }

        function waitForPlayer() {
            tryCompare(Router, "location", "/player/live", 5000)
            tryVerify(function () { return navigator.currentPage && navigator.currentPage.objectName === "playerScreen" },
                      5000, "the player is on top")
            return navigator.currentPage
        }

        function waitPlaying(player) {
            tryVerify(function () {
                return player.session.playing && !player.session.buffering && player.session.position > 0
            }, 60000, "plays: " + player.session.errorMessage)
        }

        function text(player, name) {
            const item = findChild(player, name)
            verify(item !== null, name)
            return item
        }

        // Up from play/pause into the top bar, then Right until `target` has focus.
        function focusTopBarControl(player, target) {
            tryVerify(function () { return player.overlay.playPauseButton.activeFocus }, 10000, "play/pause has focus")
            keyClick(Qt.Key_Up)
            for (let i = 0; i < 8 && !target.activeFocus; ++i)
                keyClick(Qt.Key_Right)
            verify(target.activeFocus, "focus on " + target.objectName + ", not " + FocusCheck.describe(focused()))
            settled()
        }

        function archiveRequests() {
            return TestPanel.requestTargets("/timeshift/")
        }

        function initTestCase() {
            verify(DemoServer.start(), DemoServer.error)
            TestPanel.setStreamUrl(DemoServer.url + "/live/" + DemoServer.username + "/" + DemoServer.password
                                   + "/1001.ts")
            test.now = GuideActions.nowUtc()
            TestPanel.setAnswer("get_live_categories", JSON.stringify([{ category_id: "5", category_name: "News" }]))
            TestPanel.setAnswer("get_live_streams", JSON.stringify([{
                stream_id: 901, name: "News One", category_id: "5", stream_icon: "", epg_channel_id: "news.one",
                tv_archive: "1", tv_archive_duration: 3 }]))
            TestPanel.setGuide("<?xml version=\"1.0\"?>\n<tv>\n"
                               + programme(test.pastStart, test.pastStart + 3600, "Evening News")
                               + programme(test.pastStart + 3600, test.onAirStart, "Quiz")
                               + programme(test.onAirStart, test.onAirStart + 3600, "Tonight")
                               + "</tv>\n")
            ActiveSourceState.requestLoginXtream("Catch-up", "pass", TestPanel.url, "user")
            tryCompare(Router, "location", "/home", 20000)
            tryVerify(function () { return channels.count === 1 }, 20000, "the channel list")
            compare(channels.model.get(0).archiveDays, 3)
        }

        function cleanupTestCase() {
            TestPanel.setGuide("")
            TestPanel.setStreamUrl("")
            TestPanel.resetAnswers()
        }

        function cleanup() {
            while (Router.location.indexOf("/player/") === 0)
                Router.pop()
            // The player page has gone, so that the next test finds its own.
            tryVerify(function () { return navigator.currentPage && navigator.currentPage.objectName !== "playerScreen" },
                      10000)
        }

        function test_01_aProgrammeFromTheArchiveAndBackToLive_data() {
            return [
                { tag: "Live", key: Qt.Key_Return },
                { tag: "L", key: Qt.Key_L }
            ]
        }
        function test_01_aProgrammeFromTheArchiveAndBackToLive(data) {
            // Not playable before it has ended, nor from the future.
            verify(!BrowseActions.catchupPlayable(channels.model, 0, test.onAirStart, test.onAirStart + 3600, false))
            verify(!BrowseActions.catchupPlayable(channels.model, 0, test.now + 600, test.now + 1200, true))
            verify(BrowseActions.catchupPlayable(channels.model, 0, test.pastStart, test.pastStart + 3600, false))
            const asked = archiveRequests().length
            const request = BrowseActions.catchupRequest(channels.model, 0, test.pastStart, test.pastStart + 3600,
                                                         "Evening News")
            verify(request !== undefined && request !== null)
            verify(request.isCatchup)
            compare(request.catchupStart, test.pastStart)
            verify(PlayerLauncher.openPlayer(request))
            const player = waitForPlayer()
            waitPlaying(player)
            settled()

            compare(text(player, "playerTitle").text, "News One \u2014 Evening News (catch-up)")
            compare(text(player, "playerSubtitle").text, player.session.catchupTime)
            verify(player.session.catchupTime.indexOf(TextFormats.clock12(new Date(test.pastStart * 1000))) >= 0)
            verify(!text(player, "playerLiveBadge").visible, "no LIVE badge during catch-up")
            verify(!text(player, "playerStartOverButton").visible)
            compare(archiveRequests().slice(asked), ["/timeshift/user/pass/60/" + panelTime(test.pastStart) + "/901.ts"])
            // The seek bar spans the programme.
            compare(player.session.duration, 3600 * 1000000)
            verify(player.overlay.bottomBar.seekBar.visible)

            const live = text(player, "playerReturnLiveButton")
            verify(live.visible)
            if (data.key === Qt.Key_Return)
                focusTopBarControl(player, live)
            const liveAsked = TestPanel.requestTargets("/live/").length
            keyClick(data.key)
            tryCompare(player.session, "isLive", true, 5000)
            verify(!player.session.isCatchup)
            compare(text(player, "playerTitle").text, "News One")
            tryVerify(function () { return TestPanel.requestTargets("/live/").length > liveAsked }, 10000,
                      "the live stream is asked for")
            verify(!live.visible)
            verify(text(player, "playerLiveBadge").visible)
            settled()
            waitPlaying(player)
            settled()
        }

        function test_02_fromTheBeginningByKeyboard() {
            verify(PlayerLauncher.openPlayer(BrowseActions.channelRequest(channels.model, 0)))
            const player = waitForPlayer()
            waitPlaying(player)
            const startOver = text(player, "playerStartOverButton")
            tryVerify(function () { return startOver.visible }, 20000, "the guide's programme on air is known")
            verify(!text(player, "playerReturnLiveButton").visible)
            focusTopBarControl(player, startOver)

            const asked = archiveRequests().length
            keyClick(Qt.Key_Return)
            tryCompare(player.session, "isCatchup", true, 5000)
            settled()
            compare(player.session.request.catchupStart, test.onAirStart)
            compare(player.session.request.catchupEnd, test.onAirStart + 3600)
            compare(text(player, "playerTitle").text, "News One \u2014 Tonight (catch-up)")
            tryVerify(function () { return archiveRequests().length === asked + 1 }, 10000, "one archive request")
            compare(archiveRequests()[asked], "/timeshift/user/pass/60/" + panelTime(test.onAirStart) + "/901.ts")
            waitPlaying(player)
            verify(player.session.position < 600 * 1000000, "from the programme's beginning")
            settled()

            // L goes live again, focus stays on what shows.
            keyClick(Qt.Key_L)
            tryCompare(player.session, "isLive", true, 5000)
            settled()
            waitPlaying(player)
            settled()
        }

        function test_03_seekingReopensTheArchive() {
            const request = BrowseActions.catchupRequest(channels.model, 0, test.pastStart, test.pastStart + 3600,
                                                         "Evening News")
            verify(PlayerLauncher.openPlayer(request))
            const player = waitForPlayer()
            waitPlaying(player)
            const asked = archiveRequests().length
            // Half-way through the programme, as the seek bar's drag asks.
            player.overlay.bottomBar.seekRequested(1800 * 1000000)
            tryVerify(function () { return archiveRequests().length === asked + 1 }, 10000, "one archive request")
            compare(archiveRequests()[asked], "/timeshift/user/pass/30/" + panelTime(test.pastStart + 1800) + "/901.ts")
            waitPlaying(player)
            verify(player.session.position >= 1800 * 1000000, "the position counts from the programme's start")
            verify(player.session.isCatchup)
            settled()
        }
    }
}
