import Telvora
import QtQuick
import QtTest
import TelvoraTest

// The player screen on a real engine playing the demo server's media, signed in to the demo
// server: the controls and their auto-hide (driven by the test, not by waiting), keys, zapping
// with wrap-around on the one engine, the track selector and the channel switcher.
Item {
    id: root
    width: 1280
    height: 720

    // The live category the tests zap through, and the channel lists they build requests from.
    property string categoryId: ""
    property string otherCategoryId: ""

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

    TestCase {
        id: test
        name: "Player"
        when: windowShown

        property var screen: null

        function initTestCase() {
            verify(DemoServer.start(), DemoServer.error)
            ActiveSourceState.requestLoginXtream("Demo", DemoServer.password, DemoServer.url, DemoServer.username)
            tryCompare(ActiveSourceState, "signedIn", true, 60000)
            // The two categories with the most channels.
            tryVerify(function () { return liveCounts.hasValue && liveCategories.count > 1 }, 60000)
            const ids = []
            for (let i = 0; i < liveCategories.model.count; ++i)
                ids.push(liveCategories.model.get(i).id)
            ids.sort((a, b) => liveCounts.countFor(b) - liveCounts.countFor(a))
            root.categoryId = ids[0]
            root.otherCategoryId = ids[1]
            verify(liveCounts.countFor(ids[0]) >= 12, "a category to zap through: " + liveCounts.countFor(ids[0]))
            tryVerify(function () { return liveChannels.count === liveCounts.countFor(root.categoryId) }, 30000)
            tryVerify(function () { return movies.count > 0 }, 60000)
        }

        function cleanup() {
            ParentalControlState.setLockedCategoryIds([])
            if (test.screen)
                test.screen.destroy()
            test.screen = null
            wait(50)
        }

        function open(request) {
            verify(request !== undefined && request !== null, "a request")
            test.screen = playerComponent.createObject(root, { request: request })
            test.screen.forceActiveFocus()
            tryVerify(function () { return test.screen.session.engine !== null }, 5000)
            return test.screen
        }

        function openMovie() {
            const movie = movies.get(0)
            const url = DemoServer.url + "/movie/" + DemoServer.username + "/" + DemoServer.password + "/"
                      + movie.streamId + "." + movie.containerExtension
            return open(PlayerLauncher.request({ kind: "vod", title: movie.name, streamUrl: url,
                                                 progressKey: "vod:" + movie.streamId }))
        }

        function openLive(row) {
            return open(BrowseActions.channelRequest(liveChannels.model, row))
        }

        function channelName(row) {
            return liveChannels.get(row).name
        }

        function waitPlaying(s) {
            tryVerify(function () { return s.session.playing && !s.session.buffering && s.session.position > 0 }, 60000,
                      "plays: " + s.session.errorMessage)
        }

        function control(s, name) {
            const item = findChild(s, name)
            verify(item !== null, name)
            return item
        }

        function test_01_movieControlsHideAndComeBack() {
            const s = openMovie()
            const playPause = control(s, "playerPlayPauseButton")
            waitPlaying(s)
            tryVerify(function () { return playPause.activeFocus }, 5000, "play/pause has focus once the stream plays")
            verify(!control(s, "playerLiveBadge").visible)
            verify(control(s, "playerSeekBar").visible)
            verify(control(s, "playerBackTenButton").visible)
            tryCompare(control(s, "playerDurationText"), "text", "3:00", 10000)

            // The five seconds run out: the controls go and take the focus with them.
            verify(s.session.hideTimerActive)
            s.session.expireHideTimer()
            compare(s.session.controlsVisible, false)
            tryCompare(s.overlay, "visible", false, 2000)
            verify(!playPause.activeFocus)
            // Select shows them without pressing the hidden button.
            keyClick(Qt.Key_Return)
            compare(s.session.controlsVisible, true)
            verify(s.session.hideTimerActive)
            verify(playPause.activeFocus)
            wait(300)
            verify(s.session.playing, "the hidden play/pause was not pressed")

            // Desktop keys: Space pauses and plays, M mutes.
            keyClick(Qt.Key_Space)
            tryCompare(s.session, "playing", false, 5000)
            keyClick(Qt.Key_Space)
            tryCompare(s.session, "playing", true, 5000)
            keyClick(Qt.Key_M)
            compare(s.session.muted, true)
            compare(control(s, "playerMuteButton").iconName, "volumeOff")

            // Back 10 s from a few seconds in goes to the start.
            tryVerify(function () { return s.session.position > 4000000 }, 20000)
            mouseClick(control(s, "playerBackTenButton"))
            tryVerify(function () { return s.session.position < 3000000 }, 10000, "sought back to the start")

            // A control action starts the auto-hide again: shown without a timer, the fit button
            // starts it (and crops the picture for this screen only).
            s.session.expireHideTimer()
            s.session.controlsVisible = true
            verify(!s.session.hideTimerActive)
            mouseClick(control(s, "playerFitButton"))
            verify(s.session.hideTimerActive)
            compare(control(s, "playerVideo").fit, "fill")
            compare(PlayerSettingsState.aspect, 0)
        }

        function test_02_trackSelectorByKeyboard() {
            const s = openMovie()
            waitPlaying(s)
            const engine = s.session.engine
            tryVerify(function () { return engine.tracks.audio.length >= 4 && engine.tracks.subtitle.length >= 3 }, 20000)
            const tracks = control(s, "playerTracksButton")
            mouseClick(tracks)
            tryCompare(s.trackSheet, "opened", true, 5000)
            const video = findChild(s.trackSheet.contentItem, "videoTracks")
            const audio = findChild(s.trackSheet.contentItem, "audioTracks")
            const subtitles = findChild(s.trackSheet.contentItem, "subtitleTracks")
            tryVerify(function () { return video.list.activeFocus }, 5000, "the sheet takes focus")
            compare(video.rows.get(0).label, engine.pictureSize.width + "x" + engine.pictureSize.height)

            // Right to the audio column, down to its fourth row (the media's second track).
            keyClick(Qt.Key_Right)
            verify(audio.list.activeFocus)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            compare(audio.list.currentIndex, 3)
            const chosen = audio.rows.get(3).trackId
            keyClick(Qt.Key_Return)
            tryCompare(engine.currentAudioTrack, "id", chosen, 5000)
            tryVerify(function () { return audio.rows.get(3).marked }, 5000)
            verify(!audio.rows.get(0).marked)
            verify(s.trackSheet.opened, "the sheet stays open")
            verify(audio.list.activeFocus, "focus stays on the row")

            // "Off" turns subtitles off and is marked.
            keyClick(Qt.Key_Right)
            verify(subtitles.list.activeFocus)
            while (subtitles.list.currentIndex > 0)
                keyClick(Qt.Key_Up)
            compare(subtitles.rows.get(0).label, "Off")
            verify(!subtitles.rows.get(0).marked, "automatic: nothing marked")
            keyClick(Qt.Key_Return)
            tryCompare(engine.currentSubtitleTrack, "id", "no", 5000)
            tryVerify(function () { return subtitles.rows.get(0).marked }, 5000)

            // Escape closes it; focus is back on the tracks button.
            keyClick(Qt.Key_Escape)
            tryCompare(s.trackSheet, "opened", false, 5000)
            tryVerify(function () { return tracks.activeFocus }, 5000)
            compare(engine.currentAudioTrack.id, chosen)
        }

        function test_03_zappingWrapsOnTheOneEngine() {
            const last = liveChannels.count - 1
            const s = openLive(0)
            const engine = s.session.engine
            verify(s.session.liveWithChannelList)
            verify(control(s, "playerLiveBadge").visible)
            verify(!control(s, "playerSeekBar").visible)
            verify(control(s, "playerNextChannelButton").visible)
            compare(control(s, "playerTitle").text, channelName(0))

            // Hidden controls: Up on the first channel wraps to the last, Down back to the first.
            s.session.expireHideTimer()
            keyClick(Qt.Key_Up)
            compare(s.session.title, channelName(last))
            compare(control(s, "playerTitle").text, channelName(last))
            keyClick(Qt.Key_Down)
            compare(s.session.title, channelName(0))
            keyClick(Qt.Key_Down)
            compare(s.session.title, channelName(1))
            compare(s.session.controlsVisible, false, "zapping leaves the controls as they were")
            compare(s.session.engine, engine, "every zap reuses the one engine")
            waitPlaying(s)

            // Shown, focus on play/pause: Up moves to the top bar, Up again zaps back.
            keyClick(Qt.Key_Right)
            const playPause = control(s, "playerPlayPauseButton")
            tryVerify(function () { return playPause.activeFocus }, 10000)
            keyClick(Qt.Key_Up)
            verify(!playPause.activeFocus)
            verify(s.overlay.topBar.activeFocus, "focus moved up to the top bar")
            compare(s.session.title, channelName(1))
            keyClick(Qt.Key_Up)
            compare(s.session.title, channelName(0))
            // Down zaps on with the controls shown.
            keyClick(Qt.Key_Down)
            compare(s.session.title, channelName(1))
        }

        function test_04_channelListSheet() {
            const s = openLive(2)
            mouseClick(control(s, "playerChannelListButton"))
            tryCompare(s.channelSheet, "opened", true, 5000)
            const list = s.channelSheet.list
            tryVerify(function () { return list.activeFocus }, 5000)
            compare(list.currentIndex, 2, "the playing channel's row has focus")
            keyClick(Qt.Key_Down)
            verify(list.currentItem.activeFocus, "the sheet keeps the focus while the stream starts")
            keyClick(Qt.Key_Return)
            tryCompare(s.channelSheet, "opened", false, 5000)
            compare(s.session.title, channelName(3))
        }

        function test_05_switcherOpensOnTheCurrentChannel() {
            const row = liveChannels.count - 3
            const s = openLive(row)
            keyClick(Qt.Key_Left)
            verify(s.session.switcherOpen)
            tryVerify(function () { return s.switcher && s.switcher.channelList }, 10000)
            const sw = s.switcher
            compare(sw.sidebar.selectedId, root.categoryId)
            const list = sw.channelList.list
            tryVerify(function () { return list.currentIndex === row && list.currentItem && list.currentItem.activeFocus },
                      10000, "the playing channel's row has focus")
            const item = list.currentItem
            verify(item.current)
            tryVerify(function () {
                return item.y >= list.contentY && item.y + item.height <= list.contentY + list.height
            }, 5000, "the row is in view")

            // Enter on the next row plays it and closes the switcher.
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            compare(s.session.switcherOpen, false)
            compare(s.session.title, channelName(row + 1))

            // A back request closes only the switcher; playback goes on.
            keyClick(Qt.Key_Left)
            tryVerify(function () { return s.switcher !== null }, 5000)
            verify(s.handleBack())
            compare(s.session.switcherOpen, false)
            compare(s.session.title, channelName(row + 1))
            verify(!s.session.closed)
        }

        function test_06_switcherChoosesInAnotherCategory() {
            const s = openLive(0)
            keyClick(Qt.Key_Left)
            tryVerify(function () { return s.switcher && s.switcher.channelList
                                    && s.switcher.channelList.list.activeFocus }, 10000)
            const sw = s.switcher
            // Left into the sidebar, choose the other category, Right into its list, Enter.
            keyClick(Qt.Key_Left)
            verify(sw.sidebar.activeFocus)
            const target = sw.sidebar.indexOf(root.otherCategoryId)
            verify(target >= 0)
            while (sw.sidebar.list.currentIndex < target)
                keyClick(Qt.Key_Down)
            while (sw.sidebar.list.currentIndex > target)
                keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Return)
            tryCompare(sw, "selectedId", root.otherCategoryId, 5000)
            const list = sw.channelList
            tryVerify(function () { return list.channels.count > 1 && !list.channels.loading }, 20000)
            keyClick(Qt.Key_Right)
            verify(list.list.activeFocus)
            const first = list.channels.get(0)
            const second = list.channels.get(1)
            keyClick(Qt.Key_Return)
            compare(s.session.switcherOpen, false)
            compare(s.session.title, first.name)
            compare(s.session.currentCategoryId, root.otherCategoryId)
            // Stepping now goes through the new category.
            s.session.expireHideTimer()
            keyClick(Qt.Key_Down)
            compare(s.session.title, second.name)
        }

        function test_07_parentalHiddenCategoriesAreAbsent() {
            ParentalControlState.requestSetPin("1234")
            tryCompare(ParentalControlState, "enabled", true, 10000)
            ParentalControlState.setLockedCategoryIds([root.categoryId])
            const s = openLive(1)
            keyClick(Qt.Key_Left)
            tryVerify(function () { return s.switcher && s.switcher.sidebar }, 10000)
            const sw = s.switcher
            verify(sw.sidebar.indexOf(root.categoryId) < 0, "the locked category is not listed")
            compare(sw.sidebar.categories.length, liveCategories.count - 1)
            compare(sw.selectedId, sw.sidebar.categories[0].id, "the first visible category is selected")
            // The playing channel is not in that list: nothing there is focused; the sidebar is.
            tryVerify(function () { return sw.sidebar.activeFocus }, 10000)
            verify(!sw.channelList.list.activeFocus)
            ParentalControlState.requestDisable()
            tryCompare(ParentalControlState, "enabled", false, 10000)
        }
    }
}
