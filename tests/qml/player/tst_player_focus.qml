import Telvora
import QtQuick
import QtTest
import TelvoraTest

// Where focus rests in the player, on a real engine and the demo server's media: nothing unseen
// holds it while the stream buffers, the error view's two buttons keep the keys while it shows
// and give them back once it goes, and an error never takes focus from a sheet or the switcher
// that lies above it.
Item {
    id: root
    width: 1280
    height: 720

    property string categoryId: ""

    Component {
        id: playerComponent
        PlayerScreen {
            width: root.width
            height: root.height
        }
    }

    LiveCategoriesState { id: liveCategories }
    LiveCategoryCountsState { id: liveCounts }
    LiveChannelsState { id: liveChannels; categoryId: root.categoryId }
    VodItemsState { id: movies }

    SignalSpy { id: retrySpy; signalName: "retryClicked" }
    SignalSpy { id: playPauseSpy; signalName: "clicked" }

    TestCase {
        id: test
        name: "PlayerFocus"
        when: windowShown

        property var screen: null

        function initTestCase() {
            verify(DemoServer.start(), DemoServer.error)
            if (!ActiveSourceState.signedIn)
                ActiveSourceState.requestLoginXtream("Demo", DemoServer.password, DemoServer.url, DemoServer.username)
            tryCompare(ActiveSourceState, "signedIn", true, 60000)
            tryVerify(function () { return liveCounts.hasValue && liveCategories.count > 0 }, 60000)
            let best = ""
            for (let i = 0; i < liveCategories.model.count; ++i) {
                const id = liveCategories.model.get(i).id
                if (best === "" || liveCounts.countFor(id) > liveCounts.countFor(best))
                    best = id
            }
            root.categoryId = best
            tryVerify(function () { return liveChannels.count > 2 }, 30000)
            tryVerify(function () { return movies.count > 0 }, 60000)
        }

        function cleanup() {
            retrySpy.clear()
            playPauseSpy.clear()
            if (test.screen)
                test.screen.destroy()
            test.screen = null
            wait(50)
        }

        function open(request) {
            test.screen = playerComponent.createObject(root, { request: request })
            test.screen.forceActiveFocus()
            tryVerify(function () { return test.screen.session.engine !== null }, 5000)
            retrySpy.target = findChild(test.screen, "playerErrorView")
            playPauseSpy.target = test.screen.overlay.playPauseButton
            return test.screen
        }

        function movieUrl(streamId, extension) {
            return DemoServer.url + "/movie/" + DemoServer.username + "/" + DemoServer.password + "/" + streamId
                   + "." + extension
        }

        function openMovie() {
            const movie = movies.get(0)
            return open(PlayerLauncher.request({ kind: "vod", title: movie.name,
                                                 streamUrl: movieUrl(movie.streamId, movie.containerExtension),
                                                 progressKey: "vod:" + movie.streamId }))
        }

        function openDeadMovie() {
            return open(PlayerLauncher.request({ kind: "vod", title: "Gone", streamUrl: movieUrl("987654321", "mkv"),
                                                 progressKey: "vod:987654321" }))
        }

        function waitPlaying(s) {
            tryVerify(function () { return s.session.playing && !s.session.buffering && s.session.position > 0 }, 60000,
                      "plays: " + s.session.errorMessage)
        }

        function focused() {
            return root.Window.activeFocusItem
        }

        function settled() {
            compare(FocusCheck.settledProblem(root), "")
        }

        function control(s, name) {
            const item = findChild(s, name)
            verify(item !== null, name)
            return item
        }

        function test_01_bufferingCentreRowHoldsNoFocus() {
            const s = open(BrowseActions.channelRequest(liveChannels.model, 0))
            waitPlaying(s)
            const playPause = s.overlay.playPauseButton
            tryVerify(function () { return playPause.activeFocus }, 5000)
            settled()
            // A zap: the centre row goes while the next channel loads.
            s.session.resetHideTimer()
            keyClick(Qt.Key_Down)
            verify(s.session.buffering)
            verify(!playPause.activeFocus, "the unseen play/pause gave its focus up")
            verify(s.overlay.activeFocus)
            keyClick(Qt.Key_Return)
            compare(playPauseSpy.count, 0, "Enter pressed nothing while buffering")
            // Back on play/pause once the row is there again.
            waitPlaying(s)
            tryVerify(function () { return playPause.activeFocus }, 5000)
            settled()
        }

        function test_02_errorViewKeepsTheKeys() {
            const s = openDeadMovie()
            tryCompare(s.session, "hasError", true, 30000)
            const retry = control(s, "errorRetryButton")
            const back = control(s, "errorBackButton")
            tryVerify(function () { return retry.activeFocus }, 5000, "Retry takes focus")
            s.session.expireHideTimer()
            settled()
            // Arrows move between the two buttons and never show the hidden controls.
            keyClick(Qt.Key_Right)
            compare(focused(), retry)
            keyClick(Qt.Key_Left)
            compare(focused(), back)
            keyClick(Qt.Key_Right)
            compare(focused(), retry)
            compare(s.session.controlsVisible, false)
            settled()
            // Enter presses Retry, not the play/pause behind the error.
            keyClick(Qt.Key_Return)
            compare(retrySpy.count, 1)
            compare(playPauseSpy.count, 0)
            tryCompare(s.session, "hasError", true, 30000)
            tryVerify(function () { return retry.activeFocus }, 5000)
            settled()
        }

        function test_03_retryThatWorksGivesFocusBack_data() {
            return [
                { tag: "controls hidden", controls: false },
                { tag: "controls shown", controls: true }
            ]
        }
        function test_03_retryThatWorksGivesFocusBack(data) {
            const s = openMovie()
            waitPlaying(s)
            s.session.setError("Stream lost")
            const retry = control(s, "errorRetryButton")
            tryVerify(function () { return retry.activeFocus }, 5000)
            if (data.controls)
                s.session.resetHideTimer()
            else
                s.session.expireHideTimer()
            keyClick(Qt.Key_Return)
            compare(retrySpy.count, 1)
            compare(s.session.hasError, false)
            waitPlaying(s)
            settled()
            verify(!retry.activeFocus, "the hidden Retry gave its focus up")
            if (data.controls) {
                verify(s.overlay.playPauseButton.activeFocus)
            } else {
                // Select shows the controls rather than pressing Retry again.
                keyClick(Qt.Key_Select)
                compare(retrySpy.count, 1)
                verify(s.session.controlsVisible)
                tryVerify(function () { return s.overlay.playPauseButton.activeFocus }, 5000)
            }
            settled()
        }

        function test_04_errorUnderTheTrackSheet() {
            const s = openMovie()
            waitPlaying(s)
            mouseClick(control(s, "playerTracksButton"))
            tryCompare(s.trackSheet, "opened", true, 5000)
            const video = findChild(s.trackSheet.contentItem, "videoTracks")
            tryVerify(function () { return video.list.activeFocus }, 5000)
            s.session.setError("Stream lost")
            settled()
            verify(video.list.activeFocus, "the sheet keeps the focus")
            keyClick(Qt.Key_Right)
            verify(findChild(s.trackSheet.contentItem, "audioTracks").list.activeFocus, "its rows still answer keys")
            keyClick(Qt.Key_Escape)
            tryCompare(s.trackSheet, "visible", false, 5000)
            tryVerify(function () { return control(s, "errorRetryButton").activeFocus }, 5000,
                      "then the error view takes it: " + FocusCheck.describe(focused()))
            settled()
        }

        function test_05_errorUnderTheChannelListSheet() {
            const s = open(BrowseActions.channelRequest(liveChannels.model, 1))
            waitPlaying(s)
            mouseClick(control(s, "playerChannelListButton"))
            tryCompare(s.channelSheet, "opened", true, 5000)
            const list = s.channelSheet.list
            tryVerify(function () { return list.activeFocus }, 5000)
            s.session.setError("Stream lost")
            settled()
            verify(list.currentItem.activeFocus, "the row keeps the focus")
            keyClick(Qt.Key_Escape)
            tryCompare(s.channelSheet, "visible", false, 5000)
            tryVerify(function () { return control(s, "errorRetryButton").activeFocus }, 5000)
            settled()
        }

        function test_06_errorUnderTheSwitcher() {
            const s = open(BrowseActions.channelRequest(liveChannels.model, 1))
            waitPlaying(s)
            keyClick(Qt.Key_Left)
            tryVerify(function () { return s.switcher && s.switcher.channelList
                                    && s.switcher.channelList.list.activeFocus }, 10000)
            const list = s.switcher.channelList.list
            s.session.setError("Stream lost")
            settled()
            verify(list.activeFocus, "the switcher keeps the focus")
            keyClick(Qt.Key_Down)
            verify(list.currentItem.activeFocus, "its rows still answer keys")
            verify(s.handleBack())
            compare(s.session.switcherOpen, false)
            tryVerify(function () { return control(s, "errorRetryButton").activeFocus }, 5000)
            settled()
        }
    }
}
