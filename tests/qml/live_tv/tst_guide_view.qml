import Telvora
import QtQuick
import QtTest
import TelvoraTest

// The programme guide opened from the Live TV title bar, over the real guide state and the test
// panel's /xmltv.php: keyboard movement by programme and channel, Enter and Escape.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: screenComponent
        LiveTvScreen {
            width: root.width
            height: root.height
        }
    }

    Component {
        id: topBarComponent
        PlayerTopBar {
            width: root.width
            isLive: true
        }
    }

    TestCase {
        id: test
        name: "GuideView"
        when: windowShown

        property var screen: null
        property real now: 0
        property string accountToRestore: ""

        function stamp(utc) {
            const d = new Date(utc * 1000)
            const two = (n) => (n < 10 ? "0" : "") + n
            return "" + d.getUTCFullYear() + two(d.getUTCMonth() + 1) + two(d.getUTCDate()) + two(d.getUTCHours())
                    + two(d.getUTCMinutes()) + two(d.getUTCSeconds()) + " +0000"
        }

        function programme(channel, startMin, stopMin, title) {
            return "<programme channel=\"" + channel + "\" start=\"" + stamp(test.now + startMin * 60) + "\" stop=\""
                    + stamp(test.now + stopMin * 60) + "\"><title>" + title + "</title></programme>\n"
        }

        // Three channels in category 1: "Ch 1" with three half-hour-ish programmes, "Ch 2" with a
        // long one on air, "Ch 3" with nothing in the guide.
        function guideXml() {
            return "<?xml version=\"1.0\"?>\n<tv>\n"
                    + programme("c1", -30, 30, "A1") + programme("c1", 30, 90, "A2") + programme("c1", 90, 150, "A3")
                    + programme("c2", -60, 60, "B1") + programme("c2", 60, 120, "B2")
                    + "</tv>\n"
        }

        function initTestCase() {
            test.now = GuideActions.nowUtc()
            if (!ActiveSourceState.signedIn) {
                ActiveSourceState.requestLoginXtream("Guide", "pass", TestPanel.url, "user")
                tryCompare(ActiveSourceState, "signedIn", true, 15000)
            }
            TestPanel.setAnswer("get_live_categories", JSON.stringify([{ category_id: "1", category_name: "News" }]))
            TestPanel.setAnswer("get_live_streams", JSON.stringify([1, 2, 3].map(n => ({
                stream_id: n, name: "Ch " + n, category_id: "1", stream_icon: "", epg_channel_id: "c" + n }))))
            TestPanel.setGuide(guideXml())
            GuideActions.refresh()
        }

        function cleanupTestCase() {
            TestPanel.setGuide("")
            TestPanel.resetAnswers()
        }

        function cleanup() {
            while (Router.location.indexOf("/player/") === 0)
                Router.pop()
            // Back to the account the other tests use, whose guide is served again, even after a
            // test that left it has failed.
            if (test.accountToRestore !== "") {
                TestPanel.setGuide(guideXml())
                ActiveSourceState.requestSwitchTo(test.accountToRestore)
                tryVerify(function () {
                    return ActiveSourceState.signedIn && ActiveSourceState.profile.id === test.accountToRestore
                }, 15000)
                test.accountToRestore = ""
            }
        }

        function openGuide() {
            test.screen = createTemporaryObject(screenComponent, root)
            test.screen.forceActiveFocus()
            tryVerify(function () { return test.screen.sidebar !== null }, 10000, "the categories are shown")
            test.screen.focusSidebar()
            keyClick(Qt.Key_Up)
            verify(test.screen.guideButton.activeFocus, "Up from the lists reaches the Guide button")
            keyClick(Qt.Key_Return)
            tryVerify(function () { return test.screen.guideView !== null }, 5000, "the guide opens")
            const view = test.screen.guideView
            tryCompare(view.rows, "count", 3, 10000)
            tryVerify(function () { return focusedTitle() === "A1" }, 15000, "the programme on air is focused")
            return view
        }

        function findChildren(item, name) {
            let out = []
            if (!item)
                return out
            if (item.objectName === name)
                out.push(item)
            const kids = item.children || []
            let contentIsChild = false
            for (let i = 0; i < kids.length; ++i) {
                contentIsChild = contentIsChild || kids[i] === item.contentItem
                out = out.concat(findChildren(kids[i], name))
            }
            if (item.contentItem && item.contentItem !== item && !contentIsChild)
                out = out.concat(findChildren(item.contentItem, name))
            return out
        }

        function focusedTitle() {
            const p = test.screen.guideView.focusedProgramme()
            return p ? (p.placeholder ? "(none)" : p.title) : ""
        }

        function test_arrowsMoveByProgrammeAndChannel_data() {
            return [
                { tag: "right twice, left once", keys: [Qt.Key_Right, Qt.Key_Right, Qt.Key_Left], title: "A2", row: 0 },
                { tag: "right stops at the last programme", keys: [Qt.Key_Right, Qt.Key_Right, Qt.Key_Right], title: "A3", row: 0 },
                { tag: "left stops at the first programme", keys: [Qt.Key_Left, Qt.Key_Left], title: "A1", row: 0 },
                // The time position (A2's start) stays: on Ch 2 that is the long B1, not B2.
                { tag: "down keeps the time position", keys: [Qt.Key_Right, Qt.Key_Down], title: "B1", row: 1 },
                { tag: "a channel without a guide", keys: [Qt.Key_Down, Qt.Key_Down], title: "(none)", row: 2 },
                { tag: "down stops at the last channel", keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_Down], title: "(none)", row: 2 },
                { tag: "through an empty row and back up", keys: [Qt.Key_Right, Qt.Key_Down, Qt.Key_Down, Qt.Key_Up, Qt.Key_Up],
                  title: "A2", row: 0 },
                { tag: "right on the next channel", keys: [Qt.Key_Down, Qt.Key_Right], title: "B2", row: 1 }
            ]
        }
        function test_arrowsMoveByProgrammeAndChannel(data) {
            const view = openGuide()
            for (const key of data.keys)
                keyClick(key)
            compare(focusedTitle(), data.title)
            compare(view.focusRow, data.row)
            verify(view.activeFocus, "the grid keeps the keyboard")
        }

        // A remote's channel keys move a page of channels, stopping at the first and last; the
        // three channels fit in one page, so a page from either end reaches the other.
        function test_channelKeysMoveAPageOfChannels_data() {
            return [
                { tag: "ChannelUp", keys: [Qt.Key_ChannelUp], row: 2, title: "(none)" },
                { tag: "MediaNext", keys: [Qt.Key_MediaNext], row: 2, title: "(none)" },
                { tag: "ChannelDown", keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_ChannelDown], row: 0, title: "A1" },
                { tag: "MediaPrevious", keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_MediaPrevious], row: 0, title: "A1" },
                { tag: "ChannelDown on the first channel", keys: [Qt.Key_ChannelDown], row: 0, title: "A1" },
                { tag: "ChannelUp on the last channel", keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_ChannelUp], row: 2, title: "(none)" }
            ]
        }
        function test_channelKeysMoveAPageOfChannels(data) {
            const view = openGuide()
            verify(view.pageRows >= 3, "the three channels fit in a page: " + view.pageRows)
            for (const key of data.keys)
                TestPanel.remoteKey(view, key)
            compare(view.focusRow, data.row)
            compare(focusedTitle(), data.title)
            verify(view.activeFocus, "the grid keeps the keyboard")
        }

        function test_focusedProgrammeIsScrolledIntoView() {
            const view = openGuide()
            for (let i = 0; i < 2; ++i)
                keyClick(Qt.Key_Right)
            const p = view.focusedProgramme()
            const left = view.xOf(p.start) - view.contentX
            const right = view.xOf(p.stop) - view.contentX
            verify(left >= 0 && right <= view.visibleTimeWidth, JSON.stringify({ left: left, right: right }))
        }

        function test_activateKeysPlayTheFocusedChannel_data() {
            return [
                { tag: "Enter", key: Qt.Key_Return, modifiers: Qt.NoModifier },
                { tag: "Numpad Enter", key: Qt.Key_Enter, modifiers: Qt.KeypadModifier },
                { tag: "Space", key: Qt.Key_Space, modifiers: Qt.NoModifier },
                { tag: "Select", key: Qt.Key_Select, modifiers: Qt.NoModifier }
            ]
        }
        function test_activateKeysPlayTheFocusedChannel(data) {
            openGuide()
            keyClick(Qt.Key_Down)
            keyClick(data.key, data.modifiers)
            tryCompare(Router, "location", "/player/live", 5000)
            const request = Router.pages[Router.pages.length - 1].extra
            compare(request.title, "Ch 2")
        }

        function test_escapeReturnsToTheLists() {
            openGuide()
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return test.screen.guideView === null }, 5000)
            verify(test.screen.sidebar.activeFocus || test.screen.sidebar.list.activeFocus, "focus back on the categories")
            verify(test.screen.channelList.visible)
        }

        // Xtream cards show the panel's short guide, and the full guide only when that is empty.
        function test_cardLineFallsBackOnTheFullGuide_data() {
            const listing = (title) => JSON.stringify({ epg_listings: [{ title: Qt.btoa(title), now_playing: 1,
                start: String(test.now - 60), end: String(test.now + 600) }] })
            return [
                { tag: "short guide empty", shortEpg: JSON.stringify({ epg_listings: [] }), line: "A1" },
                { tag: "short guide has one", shortEpg: listing("From the panel"), line: "From the panel" }
            ]
        }
        function test_cardLineFallsBackOnTheFullGuide(data) {
            TestPanel.setAnswer("get_short_epg", data.shortEpg)
            test.screen = createTemporaryObject(screenComponent, root)
            tryVerify(function () { return test.screen.channelList && test.screen.channelList.grid.count === 3 }, 10000)
            const card = function () {
                return findChildren(test.screen.channelList.grid, "channelCard").filter(c => c.name === "Ch 1")[0]
            }
            tryVerify(function () { return card() && card().nowPlayingTitle === data.line }, 15000,
                      card() ? card().nowPlayingTitle : "no card")
            TestPanel.setAnswer("get_short_epg", "[]")
        }

        // An account whose guide cannot be downloaded, with none kept: every row says so instead
        // of reading as a guide with nothing on.
        function test_unreachableGuideIsSaidOnTheRows() {
            test.accountToRestore = ActiveSourceState.profile.id
            TestPanel.setGuide("") // the panel's /xmltv.php answers 404
            // A playlist account of its own: no guide of it is kept yet.
            ActiveSourceState.requestLoginM3u(TestPanel.url + "/xmltv.php", TestPanel.playlistUrl, "No guide")
            tryVerify(function () { return ActiveSourceState.signedIn && ActiveSourceState.profile.name === "No guide" },
                      15000)
            test.screen = createTemporaryObject(screenComponent, root)
            test.screen.forceActiveFocus()
            tryVerify(function () { return test.screen.sidebar !== null }, 10000)
            test.screen.focusSidebar()
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Return)
            tryVerify(function () { return test.screen.guideView !== null }, 5000)
            const view = test.screen.guideView
            tryCompare(view.rows, "count", 1, 10000) // "News" of the playlist
            const placeholder = function () {
                const cells = view.rowCells(0)
                return cells.length === 1 && cells[0].placeholder ? cells[0].title : ""
            }
            tryVerify(function () { return placeholder() === "The programme guide could not be loaded" }, 15000,
                      placeholder())
            keyClick(Qt.Key_Escape)
        }

        function test_playerTopBarShowsNowAndNext() {
            const bar = createTemporaryObject(topBarComponent, root, { channelId: "1" })
            const line = findChildren(bar, "playerNowNext")[0]
            tryVerify(function () { return line.text.indexOf("A1") >= 0 && line.text.indexOf("A2") >= 0 }, 15000, line.text)
            verify(line.text.indexOf("Now") < line.text.indexOf("A1") && line.text.indexOf("A1") < line.text.indexOf("Next"))
            bar.channelId = "3" // a channel the guide knows nothing of
            tryCompare(line, "visible", false)
        }
    }
}
