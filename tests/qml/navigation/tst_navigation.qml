import Telvora
import QtQuick
import QtTest
import TelvoraTest

// The navigator over the real router and state: from the sign-in through media sync into the
// home shell, then the shell itself. The functions run in order and build on each other.
Item {
    id: root
    width: 1280
    height: 800

    AppNavigator {
        id: navigator
        anchors.fill: parent
        focus: true
    }

    // Every transient message asked for, as it is asked.
    Connections {
        target: TransientMessages
        function onRequested(text) { test.messages.push(text) }
    }

    TestCase {
        id: test
        name: "Navigation"
        when: windowShown

        property var seen: ({})
        property var messages: []

        function page() {
            return navigator.currentPage
        }

        function shell() {
            const p = page()
            verify(p && p.objectName === "homeShell", "the home shell is showing, not " + (p ? p.objectName : "nothing"))
            return p
        }

        // Records every status line each sync row shows, because the screen leaves by itself.
        function watchRows(screen) {
            test.seen = { liveRow: [], moviesRow: [], seriesRow: [] }
            for (const name of ["liveRow", "moviesRow", "seriesRow"]) {
                const row = findChild(screen, name)
                verify(row, name)
                test.seen[name].push(row.statusLine)
                row.statusLineChanged.connect(function () { test.seen[name].push(row.statusLine) })
            }
        }

        function waitForSyncScreen() {
            tryVerify(function () {
                return Router.location === "/media-sync" && page() && page().objectName === "mediaSyncScreen"
            }, 10000, "the media sync screen is shown")
            return page()
        }

        function signInAs(name) {
            ActiveSourceState.requestLoginXtream(name, "pass", TestPanel.url, "user")
        }

        function sidebarItem(index) {
            const bar = shell().sidebar
            verify(bar, "the sidebar is shown")
            return bar.itemAt(index)
        }

        function test_00_syncRowStatusLines_data() {
            return [
                { tag: "failed wins", failed: true, loading: true, count: 5, noun: "channel", plural: "", line: "Couldn't sync" },
                { tag: "loading", failed: false, loading: true, count: 5, noun: "movie", plural: "", line: "Syncing\u2026" },
                { tag: "one channel", failed: false, loading: false, count: 1, noun: "channel", plural: "", line: "1 channel" },
                { tag: "no channels", failed: false, loading: false, count: 0, noun: "channel", plural: "", line: "0 channels" },
                { tag: "no value yet", failed: false, loading: false, count: -1, noun: "movie", plural: "", line: "0 movies" },
                { tag: "twelve series", failed: false, loading: false, count: 12, noun: "series", plural: "series", line: "12 series" },
                { tag: "one series", failed: false, loading: false, count: 1, noun: "series", plural: "series", line: "1 series" },
                { tag: "no grouping", failed: false, loading: false, count: 12345, noun: "movie", plural: "", line: "12345 movies" }
            ]
        }
        function test_00_syncRowStatusLines(data) {
            compare(MediaSyncText.statusLine(data.failed, data.loading, data.count, data.noun, data.plural), data.line)
        }

        function test_01_signedOutStartLandsOnLogin() {
            tryCompare(Router, "location", "/login", 10000)
            compare(Router.pages.length, 1)
            verify(!Router.shellShown)
        }

        function test_02_signInPassesThroughMediaSyncToHome() {
            TestPanel.listDelayMs = 700
            signInAs("Home")
            const screen = waitForSyncScreen()
            verify(JustSignedInState.value)
            watchRows(screen)
            tryCompare(findChild(screen, "liveRow"), "statusLine", "Syncing\u2026", 5000)

            // As soon as nothing loads it moves on by itself, with the flag cleared.
            tryCompare(Router, "location", "/home", 15000)
            verify(!JustSignedInState.value)
            tryVerify(function () { return page() && page().objectName === "homeShell" }, 5000)
            compare(shell().sidebarMode, "wide")

            compare(test.seen.liveRow[test.seen.liveRow.length - 1], "1 channel")
            compare(test.seen.moviesRow[test.seen.moviesRow.length - 1], "0 movies")
            compare(test.seen.seriesRow[test.seen.seriesRow.length - 1], "12 series")
            verify(test.seen.seriesRow.indexOf("Syncing\u2026") >= 0, JSON.stringify(test.seen.seriesRow))
            // The category lists load too, without being shown.
            verify(TestPanel.requestsFor("get_live_categories") > 0)
            verify(TestPanel.requestsFor("get_vod_categories") > 0)
            verify(TestPanel.requestsFor("get_series_categories") > 0)
            TestPanel.listDelayMs = 0
        }

        function test_03_sidebarFollowsTheSection_data() {
            return [
                { tag: "home", path: "/home", mode: "wide", width: 260 },
                { tag: "live", path: "/live", mode: "compact", width: 84 },
                { tag: "movies", path: "/vod", mode: "compact", width: 84 },
                { tag: "series", path: "/series", mode: "compact", width: 84 },
                { tag: "search", path: "/search", mode: "hidden", width: 0 },
                { tag: "favorites", path: "/favorites", mode: "hidden", width: 0 },
                { tag: "settings", path: "/settings", mode: "hidden", width: 0 },
                { tag: "settings page", path: "/settings/about", mode: "hidden", width: 0 },
                { tag: "home again", path: "/home", mode: "wide", width: 260 }
            ]
        }
        function test_03_sidebarFollowsTheSection(data) {
            Router.go(data.path)
            compare(Router.location, data.path)
            const s = shell()
            compare(s.sidebarMode, data.mode)
            if (data.mode === "hidden") {
                compare(s.sidebar, null)
                // The section takes the whole width.
                tryVerify(function () { return s.currentSectionPage() !== null }, 2000)
                compare(s.currentSectionPage().mapToItem(s, 0, 0).x, 0)
                compare(s.currentSectionPage().width, s.width)
                return
            }
            tryCompare(s.sidebar, "width", data.width, 2000)
            // Then the 1-unit divider, then the section.
            tryVerify(function () { return s.currentSectionPage() !== null }, 2000)
            compare(s.currentSectionPage().mapToItem(s, 0, 0).x, data.width + 1)
            const current = s.sidebar.itemAt(s.currentIndex)
            verify(current.current)
            compare(current.compact, data.mode === "compact")
        }

        function test_04_widthChangesAnimate() {
            Router.go("/home")
            tryCompare(shell().sidebar, "width", 260, 2000)
            const bar = shell().sidebar
            Router.go("/live")
            // Under way, not yet there; the same sidebar shrinks.
            verify(bar.width > 84 && bar.width <= 260, "width " + bar.width)
            compare(shell().sidebar, bar)
            tryCompare(bar, "width", 84, 2000)
        }

        function test_05_sectionsWithoutSidebarOfferBackToHome() {
            Router.go("/favorites")
            const p = shell().currentSectionPage()
            verify(p)
            const button = findChild(p, "backToHome")
            verify(button && button.visible)
            compare(button.toolTipText, "Back to Home")
            mouseClick(button)
            compare(Router.location, "/home")
            // Back on Home the keyboard goes on from Home's entry, on the desktop too.
            tryVerify(function () { return sidebarItem(0).activeFocus }, 2000, "Home's entry has focus")
            keyClick(Qt.Key_Down)
            verify(sidebarItem(1).activeFocus)
        }

        function test_06_selectingWithKeysAndMouse() {
            Router.go("/home")
            sidebarItem(0).forceActiveFocus()
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            verify(sidebarItem(2).activeFocus)
            verify(sidebarItem(2).showsFocus)
            keyClick(Qt.Key_Return)
            compare(Router.location, "/vod")
            wait(50)
            verify(sidebarItem(2).activeFocus, "focus stays on the sidebar")
            // The current destination again: its first location, the same page.
            const movies = shell().currentSectionPage()
            keyClick(Qt.Key_Space)
            compare(Router.location, "/vod")
            compare(shell().currentSectionPage(), movies)

            // Settings comes back as it was left (on its about page earlier); selecting it
            // again returns it to its first location.
            mouseClick(sidebarItem(6))
            compare(Router.location, "/settings/about")
            shell().select(6)
            compare(Router.location, "/settings")
            Router.push("/settings/player")
            compare(Router.location, "/settings/player")
            shell().select(6)
            compare(Router.location, "/settings")
        }

        function test_07_backSelectsHomeFromOtherSections() {
            Router.go("/vod")
            const movies = shell().currentSectionPage()
            Router.push("/vod-details", { streamId: "10", name: "Night Train" })
            compare(Router.location, "/vod-details")
            tryVerify(function () { return page() && page().objectName === "vodDetailsScreen" && page().item.name === "Night Train" }, 3000)

            keyClick(Qt.Key_Escape)
            compare(Router.location, "/vod")
            tryVerify(function () { return page() && page().objectName === "homeShell" }, 3000)
            // The section is the one it was pushed from, with its state.
            compare(shell().currentSectionPage(), movies)

            keyClick(Qt.Key_Escape)
            compare(Router.location, "/home")
            tryVerify(function () { return sidebarItem(0).activeFocus }, 2000, "Home's entry has focus")
            keyClick(Qt.Key_Escape)
            compare(Router.location, "/home")
            verify(Router.shellShown)
        }

        function test_08_compactItemsHaveTooltips() {
            Router.go("/live")
            tryCompare(shell().sidebar, "width", 84, 2000)
            const item = sidebarItem(2)
            mouseMove(item, item.width / 2, item.height / 2)
            tryVerify(function () { return item.hovered }, 2000)
            const shown = item.toolTip
            compare(shown.text, "Movies")
            tryCompare(shown, "visible", true, 3000)
            mouseMove(root, root.width - 10, root.height - 10)
            tryCompare(shown, "visible", false, 3000)

            Router.go("/home")
            tryCompare(shell().sidebar, "width", 260, 2000)
            verify(!sidebarItem(2).compact)
        }

        function test_09_offlineBanner() {
            Router.go("/home")
            const s = shell()
            const banner = findChild(s, "offlineBanner")
            verify(banner)
            verify(!banner.visible)
            s.online = false
            verify(banner.visible)
            verify(banner.height > 0)
            compare(banner.text, "You're offline \u2014 showing cached content where available")
            s.online = null
            verify(!banner.visible)
            s.online = true
            verify(!banner.visible)
        }

        // A remote is as likely on a desktop as on a television: the rule holds on both.
        function test_10_remoteLeftReachesTheSidebar_data() {
            return [
                { tag: "television", tv: true },
                { tag: "desktop", tv: false }
            ]
        }
        function test_10_remoteLeftReachesTheSidebar(data) {
            // A page of its own with nothing focusable but the two squares.
            Router.go("/vod")
            const s = shell()
            s.tv = data.tv
            const p = s.currentSectionPage()
            const left = Qt.createQmlObject(
                'import QtQuick; Rectangle { x: 40; y: 300; width: 80; height: 80; activeFocusOnTab: true }', p)
            const right = Qt.createQmlObject(
                'import QtQuick; Rectangle { x: 200; y: 300; width: 80; height: 80; activeFocusOnTab: true }', p)
            right.forceActiveFocus()
            keyClick(Qt.Key_Left)
            verify(left.activeFocus, "one step to the left")
            keyClick(Qt.Key_Left)
            verify(sidebarItem(2).activeFocus, "nothing left of it: the current section's item")
            // Right goes back into the content, where the Movies screen takes it: its selected
            // category.
            keyClick(Qt.Key_Right)
            tryVerify(function () { return p.sidebar !== null && p.sidebar.activeFocus }, 5000)
            s.tv = false
            left.destroy()
            right.destroy()
        }

        function test_11_skipForNowGoesHomeAtOnce() {
            TestPanel.listDelayMs = 3000
            signInAs("Second")
            const screen = waitForSyncScreen()
            const live = findChild(screen, "liveRow")
            tryCompare(live, "statusLine", "Syncing\u2026", 5000)
            const skip = findChild(screen, "skipButton")
            verify(skip)
            mouseClick(skip)
            verify(!JustSignedInState.value)
            tryCompare(Router, "location", "/home", 3000)
            tryVerify(function () { return page() && page().objectName === "homeShell" }, 3000)
            TestPanel.listDelayMs = 0
        }

        function test_12_failedCatalogueShowsRetryUntilTheOthersFinish() {
            TestPanel.listDelayMs = 1500
            TestPanel.failSeries = true
            signInAs("Third")
            const screen = waitForSyncScreen()
            const series = findChild(screen, "seriesRow")
            const live = findChild(screen, "liveRow")
            tryCompare(series, "statusLine", "Couldn't sync", 8000)
            verify(series.retryButton.visible)
            compare(live.statusLine, "Syncing\u2026")
            compare(Router.location, "/media-sync")

            // Retry loads the list again; this time it works.
            TestPanel.failSeries = false
            mouseClick(series.retryButton)
            compare(series.statusLine, "Syncing\u2026")
            verify(!series.retryButton.visible)
            tryCompare(Router, "location", "/home", 15000)
            TestPanel.listDelayMs = 0
        }

        function test_13_aFailureDoesNotHoldTheWayHome() {
            // The other lists take a moment, so that the screen is there to be seen.
            TestPanel.listDelayMs = 400
            TestPanel.failSeries = true
            signInAs("Fourth")
            const screen = waitForSyncScreen()
            watchRows(screen)
            tryCompare(Router, "location", "/home", 15000)
            verify(test.seen.seriesRow.indexOf("Couldn't sync") >= 0, JSON.stringify(test.seen.seriesRow))
            TestPanel.failSeries = false
            TestPanel.listDelayMs = 0
        }

        // A list fetched again in the background, with channels added above the focused card,
        // replaces the grid without moving the user: the same channel keeps focus, in its place.
        function test_13b_backgroundRefreshKeepsTheFocusedCard() {
            function channels(added) {
                const list = []
                for (let i = 0; i < added; ++i)
                    list.push({ stream_id: 900 + i, name: "New " + i, category_id: "5" })
                for (let i = 1; i <= 60; ++i)
                    list.push({ stream_id: i, name: "Channel " + i, category_id: "5" })
                return JSON.stringify(list)
            }
            TestPanel.setAnswer("get_live_streams", channels(0))
            Router.go("/live")
            // The sidebar narrows, and the cells with it: measure once it has.
            tryCompare(shell().sidebar, "width", 84, 3000)
            let list = null
            tryVerify(function () {
                list = findChild(shell().currentSectionPage(), "channelList")
                return list !== null
            }, 5000, "the Live TV grid is shown")
            const grid = list.grid
            list.channels.invalidate()
            tryCompare(grid, "count", 60, 10000)
            tryVerify(function () { return grid.visible }, 3000)
            waitForRendering(grid)
            grid.currentIndex = 40
            grid.forceActiveFocus()
            tryVerify(function () { return grid.currentItem && grid.currentItem.activeFocus }, 3000)
            const focused = grid.currentItem.streamId
            const before = grid.currentItem.mapToItem(root, 0, 0).y
            const loads = TestPanel.requestsFor("get_live_streams")

            TestPanel.setAnswer("get_live_streams", channels(3))
            verify(TestPanel.refreshCatalogueInBackground())
            tryCompare(grid, "count", 63, 10000)
            verify(TestPanel.requestsFor("get_live_streams") > loads)
            tryCompare(grid, "currentIndex", 43, 3000)
            waitForRendering(grid)
            compare(grid.currentItem.streamId, focused)
            verify(grid.currentItem.activeFocus, "the card keeps focus")
            fuzzyCompare(grid.currentItem.mapToItem(root, 0, 0).y, before, 1)
            verify(grid.visible, "no loading step in between")

            // The same list again changes nothing on screen.
            verify(TestPanel.refreshCatalogueInBackground())
            wait(200)
            compare(grid.currentIndex, 43)
            // Back to the panel's one channel, with no guide request of the 63 cards left open.
            TestPanel.resetAnswers()
            list.channels.invalidate()
            tryCompare(grid, "count", 1, 10000)
            wait(600)
            Router.go("/home")
        }

        // A category of movies too big to sort at once (it is sorted on a worker), fetched again
        // with movies added at the top of its order: the grid stays and keeps focus while the new
        // list is sorted, then the same movie has focus again, in its place.
        function test_13c_backgroundRefreshOfABigListKeepsTheFocusedPoster() {
            function movies(added) {
                const list = []
                for (let i = 0; i < added; ++i)
                    list.push({ stream_id: 90000 + i, name: "New " + i, category_id: "7", added: String(1650000000 + i) })
                for (let i = 1; i <= 20100; ++i)
                    list.push({ stream_id: i, name: "Movie " + i, category_id: "7", added: String(1600000000 - i * 60) })
                return JSON.stringify(list)
            }
            TestPanel.setAnswer("get_vod_streams", movies(0))
            Router.go("/vod")
            tryCompare(shell().sidebar, "width", 84, 3000)
            let posters = null
            tryVerify(function () {
                const screen = shell().currentSectionPage()
                posters = screen && screen.objectName === "vodScreen" ? screen.grid : null
                return posters !== null
            }, 5000, "the Movies grid is shown")
            const grid = posters.grid
            posters.listState.invalidate()
            tryCompare(grid, "count", 20100, 20000)
            tryVerify(function () { return grid.visible && !posters.sorted.sorting }, 5000)
            waitForRendering(grid)
            grid.currentIndex = 40
            grid.forceActiveFocus()
            tryVerify(function () { return grid.currentItem && grid.currentItem.card.activeFocus }, 3000)
            const focused = grid.currentItem.model.streamId
            const before = grid.currentItem.mapToItem(root, 0, 0).y

            // Whatever the grid shows while the new list is sorted, it keeps the keys.
            let hidden = false
            let sorted = false
            const watch = function () {
                hidden = hidden || !grid.visible || !grid.activeFocus
                sorted = sorted || posters.sorted.sorting
            }
            grid.visibleChanged.connect(watch)
            grid.activeFocusChanged.connect(watch)
            posters.sorted.sortingChanged.connect(watch)
            TestPanel.setAnswer("get_vod_streams", movies(3))
            verify(TestPanel.refreshCatalogueInBackground())
            tryCompare(grid, "count", 20103, 20000)
            tryVerify(function () { return !posters.sorted.sorting }, 5000)
            verify(sorted, "the list went through the worker sort")
            tryCompare(grid, "currentIndex", 43, 3000)
            waitForRendering(grid)
            grid.visibleChanged.disconnect(watch)
            grid.activeFocusChanged.disconnect(watch)
            posters.sorted.sortingChanged.disconnect(watch)
            compare(grid.currentItem.model.streamId, focused)
            verify(grid.currentItem.card.activeFocus, "the poster keeps focus")
            fuzzyCompare(grid.currentItem.mapToItem(root, 0, 0).y, before, 1)
            verify(!hidden, "the grid stayed, with focus, while the list was sorted")

            TestPanel.resetAnswers()
            posters.listState.invalidate()
            tryCompare(grid, "count", 0, 20000)
            Router.go("/home")
        }

        // The Live TV grid of `count` channels in one category, with its first card focused.
        function liveGrid(count) {
            const list = []
            for (let i = 1; i <= count; ++i)
                list.push({ stream_id: i, name: "Channel " + i, category_id: "5" })
            TestPanel.setAnswer("get_live_streams", JSON.stringify(list))
            Router.go("/live")
            let channels = null
            tryVerify(function () {
                channels = findChild(shell().currentSectionPage(), "channelList")
                return channels !== null
            }, 5000, "the Live TV grid is shown")
            channels.channels.invalidate()
            tryCompare(channels.grid, "count", count, 10000)
            tryVerify(function () { return channels.grid.visible }, 3000)
            verify(channels.focusFirstCard())
            tryVerify(function () { return channels.grid.currentItem && channels.grid.currentItem.card.activeFocus }, 3000)
            return channels
        }

        function leaveLiveGrid(channels) {
            TestPanel.resetAnswers()
            channels.channels.invalidate()
            tryCompare(channels.grid, "count", 1, 10000)
            Router.go("/home")
        }

        // Channel Up and Down (and Next and Previous) move a page of cards in the same column,
        // stopping at the first and last rows. 58 channels leave the last row short.
        function test_13c_channelKeysPageTheLiveGrid_data() {
            return [
                { tag: "ChannelUp: a page on", key: Qt.Key_ChannelUp, from: (p, c) => 1, to: (p, c, n) => 1 + p },
                { tag: "MediaNext: a page on", key: Qt.Key_MediaNext, from: (p, c) => 1, to: (p, c, n) => 1 + p },
                { tag: "ChannelDown: a page back", key: Qt.Key_ChannelDown, from: (p, c) => 1 + p, to: (p, c, n) => 1 },
                { tag: "MediaPrevious: a page back", key: Qt.Key_MediaPrevious, from: (p, c) => 1 + p, to: (p, c, n) => 1 },
                { tag: "ChannelDown on the first page: its first row", key: Qt.Key_ChannelDown,
                  from: (p, c) => c + 1, to: (p, c, n) => 1 },
                { tag: "ChannelUp on the last page: the last row, same column", key: Qt.Key_ChannelUp,
                  from: (p, c, n) => Math.floor((n - 1) / c) * c - c, to: (p, c, n) => Math.floor((n - 1) / c) * c },
                { tag: "ChannelUp past the short last row: its last card", key: Qt.Key_ChannelUp,
                  from: (p, c, n) => Math.floor((n - 1) / c) * c - 1, to: (p, c, n) => n - 1 }
            ]
        }
        function test_13c_channelKeysPageTheLiveGrid(data) {
            const channels = liveGrid(58)
            const grid = channels.grid
            const page = channels.pageCards
            const columns = grid.columns
            verify(columns > 2 && page >= columns && page % columns === 0 && 58 % columns !== 0,
                   "a page is whole rows and the last row is short: " + columns + " columns, page " + page)
            grid.currentIndex = data.from(page, columns, 58)
            tryVerify(function () { return grid.currentItem.card.activeFocus }, 3000)
            TestPanel.remoteKey(grid, data.key)
            compare(grid.currentIndex, data.to(page, columns, 58))
            const current = grid.currentItem
            verify(current.card.activeFocus, "the card moved to has focus")
            verify(current.y + current.height > grid.contentY && current.y < grid.contentY + grid.height,
                   "the card moved to is in view")
            leaveLiveGrid(channels)
        }

        // Info on a channel card: the programme on air as a short message, asked for at once.
        function test_13d_infoKeyOnAChannelSaysWhatIsOn_data() {
            return [
                { tag: "on air", epg: JSON.stringify({ epg_listings: [{ title: Qt.btoa("Morning News"),
                      start: "2020-01-01 10:00:00", end: "4102444800", now_playing: 1 }] }),
                  message: "3 · Channel 3: Morning News" },
                { tag: "nothing in the guide", epg: JSON.stringify({ epg_listings: [] }),
                  message: "3 · Channel 3: No programme information" }
            ]
        }
        function test_13d_infoKeyOnAChannelSaysWhatIsOn(data) {
            const channels = liveGrid(8)
            channels.settleMs = 60000 // no card asks for its guide by itself meanwhile
            TestPanel.setAnswer("get_short_epg", data.epg)
            const grid = channels.grid
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Right)
            verify(grid.currentItem.card.activeFocus)
            compare(grid.currentIndex, 2)
            test.messages = []
            TestPanel.remoteKey(grid, Qt.Key_Info)
            tryVerify(function () { return test.messages.length > 0 }, 10000, "a message says what is on")
            compare(test.messages, [data.message])
            verify(grid.currentItem.card.activeFocus, "focus stays on the card")
            compare(grid.currentIndex, 2)
            channels.settleMs = 300
            leaveLiveGrid(channels)
        }

        // Info on a focused series poster opens its details where a tap does; Back comes back
        // to the same card.
        function test_13e_infoKeyOpensTheFocusedDetails_data() {
            return [{ tag: "home" }, { tag: "search" }, { tag: "favorites" }]
        }
        function test_13e_infoKeyOpensTheFocusedDetails(data) {
            let list = null
            if (data.tag === "home") {
                Router.go("/home")
                const home = shell().currentSectionPage()
                tryVerify(function () { return home.seriesRow.visible && home.seriesRow.list.count > 2 }, 10000)
                verify(home.seriesRow.focusCurrent())
                list = home.seriesRow.list.view
            } else if (data.tag === "search") {
                Router.go("/search")
                const search = shell().currentSectionPage()
                tryVerify(function () { return search.searchBar.activeFocus }, 5000, "the field takes focus")
                search.query = "Series"
                tryVerify(function () { return search.seriesRow.visible && search.seriesRow.list.count > 2 }, 10000)
                verify(search.seriesRow.focusCurrent())
                list = search.seriesRow.list.view
            } else {
                for (const n of ["3", "4"])
                    compare(FavoritesState.toggle({ id: n, kind: "series", name: "Series " + n, categoryId: "7" }), "")
                Router.go("/favorites")
                const favorites = shell().currentSectionPage()
                tryVerify(function () { return favorites.tabBar.activeFocus }, 5000, "the selected tab takes focus")
                const tab = favorites.pages.indexOf(favorites.seriesPage)
                while (favorites.currentTab < tab)
                    keyClick(Qt.Key_Right)
                while (favorites.currentTab > tab)
                    keyClick(Qt.Key_Left)
                tryVerify(function () { return favorites.tabBar.tabAt(tab).activeFocus }, 5000, "the Series tab has focus")
                keyClick(Qt.Key_Down)
                list = favorites.seriesPage.grid
            }
            const cardOf = (item) => item ? (item.card || item) : null
            tryVerify(function () { return cardOf(list.currentItem) && cardOf(list.currentItem).activeFocus }, 3000)
            keyClick(Qt.Key_Right)
            compare(list.currentIndex, 1)
            const card = cardOf(list.currentItem)
            verify(card.activeFocus, "the second card has focus")
            const title = card.title
            const location = Router.location
            TestPanel.remoteKey(card, Qt.Key_Info)
            tryCompare(Router, "location", "/series-details", 5000)
            compare(Router.pages[Router.pages.length - 1].extra.name, title)
            tryVerify(function () { return page() && page().objectName === "seriesDetailsScreen" && page().activeFocus },
                      5000, "the details take focus")
            keyClick(Qt.Key_Escape)
            compare(Router.location, location)
            tryVerify(function () { return card.activeFocus }, 3000, "back on the same card")
            // The details left are gone (their late failure would take focus otherwise).
            tryVerify(function () { return findChild(navigator, "seriesDetailsScreen") === null }, 5000)
            verify(card.activeFocus, "still on the card")
            if (data.tag === "favorites") {
                for (const n of ["3", "4"])
                    compare(FavoritesState.toggle({ id: n, kind: "series", name: "Series " + n, categoryId: "7" }), "")
            }
            Router.go("/home")
        }

        function test_14_unknownLocationShowsTheErrorPage() {
            Router.push("/nowhere")
            tryVerify(function () { return page() && page().objectName === "routerErrorPage" }, 3000)
            compare(page().message, "There is no page at /nowhere.")
            keyClick(Qt.Key_Escape)
            compare(Router.location, "/home")
        }

        function test_15_signOutDiscardsEverything() {
            Router.go("/settings/about")
            const generation = Router.generation
            ActiveSourceState.requestSignOut()
            tryCompare(Router, "location", "/login", 10000)
            verify(Router.generation > generation)
            compare(Router.pages.length, 1)
            verify(!Router.shellShown)
            for (let b = 0; b < 7; ++b)
                compare(Router.branches[b].length, 0)
        }
    }
}
