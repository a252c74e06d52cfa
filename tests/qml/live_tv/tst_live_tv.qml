import Telvora
import QtQuick
import QtTest
import TelvoraTest

// The Live TV screen over the real catalogue state, signed in to the test panel whose answers
// each test sets. The functions run in order: the first signs in.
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

    TestCase {
        id: test
        name: "LiveTv"
        when: windowShown

        property var screen: null

        function categoriesJson(ids) {
            return JSON.stringify(ids.map(id => ({ category_id: id, category_name: "Cat " + id })))
        }

        function channelsJson(perCategory) {
            const out = []
            let n = 1
            for (const id in perCategory) {
                for (let i = 0; i < perCategory[id]; ++i, ++n)
                    out.push({ stream_id: n, name: "Ch " + n, category_id: id, stream_icon: "" })
            }
            return JSON.stringify(out)
        }

        function open() {
            test.screen = createTemporaryObject(screenComponent, root)
            test.screen.forceActiveFocus()
            return test.screen
        }

        function sidebar() {
            tryVerify(function () { return test.screen.sidebar !== null }, 10000, "the sidebar is shown")
            return test.screen.sidebar
        }

        function labels() {
            const bar = sidebar()
            return bar.categories.map(c => bar.labelFor(c)).sort()
        }

        function findChildren(item, name) {
            let out = []
            if (!item)
                return out
            if (item.objectName === name)
                out.push(item)
            const kids = item.children || []
            for (let i = 0; i < kids.length; ++i)
                out = out.concat(findChildren(kids[i], name))
            if (item.contentItem && item.contentItem !== item && kids.indexOf(item.contentItem) < 0)
                out = out.concat(findChildren(item.contentItem, name))
            return out
        }

        function cleanup() {
            ParentalControlState.setLockedCategoryIds([])
            TestPanel.resetAnswers()
            TestPanel.delayMs = 0
        }

        function test_00_signIn() {
            ActiveSourceState.requestLoginXtream("Live", "pass", TestPanel.url, "user")
            tryCompare(ActiveSourceState, "signedIn", true, 15000)
        }

        function test_01_countsOnlyWhereKnownAndFirstCategorySelected() {
            TestPanel.setAnswer("get_live_categories", categoriesJson(["1", "2", "3"]))
            // Category 3 has no channels, so the counts do not know it.
            TestPanel.setAnswer("get_live_streams", channelsJson({ "1": 2, "2": 42 }))
            open()
            tryCompare(sidebar(), "selectedId", "1", 10000)
            tryVerify(function () { return labels().indexOf("Cat 2 (42)") >= 0 }, 10000, JSON.stringify(labels()))
            compare(labels(), ["Cat 1 (2)", "Cat 2 (42)", "Cat 3"])
        }

        function test_02_parentalHiding_data() {
            return [
                { tag: "first locked", locked: ["1"], selected: "2", empty: false },
                { tag: "all locked", locked: ["1", "2"], selected: "", empty: true }
            ]
        }
        function test_02_parentalHiding(data) {
            TestPanel.setAnswer("get_live_categories", categoriesJson(["1", "2"]))
            TestPanel.setAnswer("get_live_streams", channelsJson({ "1": 3, "2": 4 }))
            ParentalControlState.requestSetPin("1234")
            tryCompare(ParentalControlState, "enabled", true, 5000)
            ParentalControlState.setLockedCategoryIds(data.locked)
            tryCompare(ParentalControlState, "lockedCategoryIds", data.locked, 5000)
            const s = open()
            if (data.empty) {
                tryVerify(function () { return findChild(s, "emptyStateTitle") !== null }, 10000)
                compare(findChild(s, "emptyStateTitle").text, "No channels found")
                compare(findChild(s, "emptyStateMessage").text, "This account doesn't have any live channels.")
                compare(s.sidebar, null)
            } else {
                tryCompare(sidebar(), "selectedId", data.selected, 10000)
                tryVerify(function () { return labels().length === 1 }, 5000)
                compare(labels(), ["Cat 2 (4)"], "the locked one is not listed, nor its count")
                // Unlocked again, the first category comes back and is selected once more.
                ParentalControlState.setLockedCategoryIds([])
                tryCompare(sidebar(), "selectedId", "1", 5000)
            }
            ParentalControlState.requestDisable()
            tryCompare(ParentalControlState, "enabled", false, 5000)
        }

        function test_03_errorRetryReloads() {
            TestPanel.failAction("get_live_categories")
            const s = open()
            tryVerify(function () { return findChild(s, "retryButton") !== null }, 10000, "the error state shows")
            const before = TestPanel.requestsFor("get_live_categories")
            TestPanel.resetAnswers()
            TestPanel.setAnswer("get_live_categories", categoriesJson(["1"]))
            TestPanel.setAnswer("get_live_streams", channelsJson({ "1": 2 }))
            mouseClick(findChild(s, "retryButton"))
            tryVerify(function () { return s.sidebar !== null }, 10000, "the categories load again")
            verify(TestPanel.requestsFor("get_live_categories") > before)
        }

        function test_04_keyboardPathAndPlay() {
            TestPanel.setAnswer("get_live_categories", categoriesJson(["1", "2"]))
            // The panel answers every category with the same 120 channels.
            TestPanel.setAnswer("get_live_streams", channelsJson({ "1": 120 }))
            const s = open()
            const bar = sidebar()
            verify(bar.focusSelected())
            // Down and Enter choose the second category.
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryCompare(s, "selectedId", "2", 5000)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Return)
            tryCompare(s, "selectedId", "1", 5000)
            const grid = s.channelList.grid
            tryCompare(grid, "count", 120, 10000)
            // Right enters the grid at its first card; arrows move card by card.
            keyClick(Qt.Key_Right)
            verify(grid.activeFocus)
            compare(grid.currentIndex, 0)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Down)
            compare(grid.currentIndex, 1 + grid.columns)
            // Far down, the focused card is in view.
            for (let i = 0; i < 12; ++i)
                keyClick(Qt.Key_Down)
            const current = grid.currentItem
            verify(current.card.activeFocus)
            verify(current.y + current.height > grid.contentY && current.y < grid.contentY + grid.height,
                   "the focused card is scrolled into view")
            // Left from the first column returns to the selected category, Escape too.
            keyClick(Qt.Key_Left)
            verify(grid.activeFocus, "not yet the first column")
            keyClick(Qt.Key_Left)
            verify(!grid.activeFocus)
            verify(bar.activeFocus)
            compare(bar.list.currentItem.modelData.id, "1")
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Escape)
            verify(bar.activeFocus, "Back from the grid goes to the sidebar first")

            // Enter plays the card with the whole category.
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Return)
            tryCompare(Router, "location", "/player/live", 5000)
            Router.pop()
        }

        function test_05_accountSwitchResetsTheChosenCategory() {
            TestPanel.setAnswer("get_live_categories", categoriesJson(["1", "2"]))
            TestPanel.setAnswer("get_live_streams", channelsJson({ "1": 1, "2": 1 }))
            const s = open()
            sidebar()
            s.chosenCategoryId = "2"
            tryCompare(s, "selectedId", "2", 5000)
            const first = ActiveSourceState.profile.id
            // Another account on the same panel has the same category ids.
            ActiveSourceState.requestLoginXtream("Other", "pass", TestPanel.url, "user")
            tryVerify(function () { return ActiveSourceState.profile.id !== first && ActiveSourceState.signedIn }, 15000)
            tryCompare(s, "selectedId", "1", 10000)
            compare(s.chosenCategoryId, undefined)
        }

        function test_06_guideOnlyForCardsThatSettle() {
            const perCategory = { "9": 450 }
            TestPanel.setAnswer("get_live_categories", categoriesJson(["9"]))
            TestPanel.setAnswer("get_live_streams", channelsJson(perCategory))
            const s = open()
            const grid = (function () {
                tryVerify(function () { return s.channelList && s.channelList.grid.count === 450 }, 10000)
                return s.channelList.grid
            })()
            // The first screenful settles and asks for its guides.
            tryVerify(function () { return TestPanel.requestsFor("get_short_epg") > 0 }, 5000)
            // Until no request has come for a while: on a busy machine the last cards of the
            // screenful settle later than the first.
            let firstScreen = TestPanel.requestsFor("get_short_epg")
            for (let quiet = false; !quiet; ) {
                wait(400)
                const seen = TestPanel.requestsFor("get_short_epg")
                quiet = seen === firstScreen
                firstScreen = seen
            }
            verify(firstScreen < 450 / 4, "only the cards in view: " + firstScreen)
            // A scroll to the end whose steps come faster than the settle time, whatever the
            // machine's speed: only where it stopped asks, once it has stood still. A request the
            // first screenful sent may still be on its way (a slow machine): counted from here on.
            s.channelList.settleMs = 600000
            wait(500)
            firstScreen = TestPanel.requestsFor("get_short_epg")
            grid.forceActiveFocus()
            for (let i = 0; i < 450 / grid.columns; ++i) {
                keyClick(Qt.Key_Down)
                wait(15)
            }
            compare(grid.currentIndex >= 444, true)
            compare(TestPanel.requestsFor("get_short_epg"), firstScreen, "nothing settled on the way")
            s.channelList.settleMs = 300
            wait(900)
            const afterScroll = TestPanel.requestsFor("get_short_epg") - firstScreen
            verify(afterScroll > 0, "the cards where it stopped ask")
            // At most the cards that fit in view at once, however many rows it passed.
            const inView = grid.columns * Math.ceil(grid.height / grid.cellHeight + 1)
            verify(afterScroll <= inView, "the cards it passed do not: " + afterScroll + " of at most " + inView)
        }
    }
}
