import Telvora
import QtQuick
import QtTest
import TelvoraTest

// The Favorites screen over the real favorites state (a fresh store of its own), signed in to the
// test panel. The functions run in order: the first signs in.
Item {
    id: root
    width: 1280
    height: 900

    Component {
        id: screenComponent
        FavoritesScreen {
            width: root.width
            height: root.height
        }
    }

    // Where focus goes while the screen is hidden (the page above takes it).
    Item {
        id: elsewhere
        focus: false
    }

    TestCase {
        id: test
        name: "Favorites"
        when: windowShown

        readonly property var fixture: [
            { id: "7", kind: "live", name: "Harbour Cam", categoryId: "5", rating: 0 },
            { id: "3", kind: "live", name: "City News", categoryId: "5", rating: 0,
              directUrl: "http://127.0.0.1:9/play/3" },
            { id: "40", kind: "vod", name: "Night Train", categoryId: "7", rating: 6.5, containerExtension: "mkv" },
            { id: "41", kind: "vod", name: "Quiet Lake", categoryId: "7", rating: 0 },
            { id: "42", kind: "vod", name: "Old Harbour", categoryId: "7", rating: 8 },
            { id: "90", kind: "series", name: "Long Road", categoryId: "8", rating: 7.2 }
        ]

        function open() {
            const s = createTemporaryObject(screenComponent, root)
            tryVerify(function () { return s.tabBar.activeFocus }, 5000, "the selected tab takes focus")
            return s
        }

        function addFixture() {
            for (const ref of test.fixture)
                compare(FavoritesState.toggle(ref), "")
        }

        function labels(s) {
            const out = []
            for (let i = 0; i < s.tabBar.count; ++i)
                out.push(s.tabBar.tabAt(i).text)
            return out
        }

        function names(refs) {
            return refs.map(ref => ref.name)
        }

        function init() {
            // Every test starts without favorites.
            while (FavoritesState.count > 0)
                compare(FavoritesState.toggle(FavoritesState.model.get(0)), "")
        }

        function cleanup() {
            while (Router.pages.length > 1 && Router.pop()) {}
        }

        function test_00_signIn() {
            ActiveSourceState.requestLoginXtream("Favorites", "pass", TestPanel.url, "user")
            tryCompare(ActiveSourceState, "signedIn", true, 15000)
        }

        function test_01_emptyTabs_data() {
            return [
                { tag: "live", tab: 0, title: "No favorite channels yet" },
                { tag: "movies", tab: 1, title: "No favorite movies yet" },
                { tag: "series", tab: 2, title: "No favorite series yet" }
            ]
        }
        function test_01_emptyTabs(data) {
            const s = open()
            compare(labels(s), ["Live TV (0)", "Movies (0)", "Series (0)"])
            s.currentTab = data.tab
            const page = s.pages[data.tab]
            compare(findChild(page, "emptyStateTitle").text, data.title)
            verify(!s.focusPage(), "an empty page takes no focus")
        }

        function test_02_countsAndOrderFollowTheStore() {
            const s = open()
            addFixture()
            compare(labels(s), ["Live TV (2)", "Movies (3)", "Series (1)"])
            // Each kind in the store's order: by the text of the id.
            compare(names(s.channelPage.refs), ["City News", "Harbour Cam"])
            compare(names(s.moviePage.refs), ["Night Train", "Quiet Lake", "Old Harbour"])
            compare(names(s.seriesPage.refs), ["Long Road"])
            // A favorite removed elsewhere (a details screen) is gone here at once.
            compare(FavoritesState.toggle(test.fixture[5]), "")
            compare(labels(s), ["Live TV (2)", "Movies (3)", "Series (0)"])
            s.currentTab = 2
            compare(findChild(s.seriesPage, "emptyStateTitle").text, "No favorite series yet")
        }

        function test_03_tabsByKeyboard() {
            addFixture()
            const s = open()
            keyClick(Qt.Key_Right)
            compare(s.currentTab, 1)
            verify(s.tabBar.tabAt(1).activeFocus, "focus moves with the selection")
            keyClick(Qt.Key_Down)
            verify(s.moviePage.grid.currentItem.card.activeFocus, "Down enters the page")
            keyClick(Qt.Key_Right)
            compare(s.moviePage.grid.currentIndex, 1)
            keyClick(Qt.Key_Up)
            verify(s.tabBar.tabAt(1).activeFocus, "Up from the first row returns to the tabs")
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Down)
            verify(s.channelPage.list.currentItem.activeFocus)
            keyClick(Qt.Key_Down)
            compare(s.channelPage.list.currentIndex, 1)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up)
            verify(s.tabBar.tabAt(0).activeFocus)
            keyClick(Qt.Key_Left)
            compare(s.currentTab, 0, "nothing before the first tab")

            // Hidden (a details screen above) and shown again: back on the same card.
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Right)
            const card = s.moviePage.grid.currentItem.card
            verify(card.activeFocus)
            s.visible = false
            elsewhere.forceActiveFocus()
            verify(!card.activeFocus)
            s.visible = true
            tryVerify(function () { return card.activeFocus }, 5000, "focus returns to the card")
        }

        function test_04_removing_data() {
            return [
                // Delete on the focused card; focus goes to the card that took its place.
                { tag: "first movie by key", tab: 1, index: 0, byKey: true, left: ["Quiet Lake", "Old Harbour"],
                  focusIndex: 0, labels: ["Live TV (2)", "Movies (2)", "Series (1)"] },
                { tag: "last movie by key", tab: 1, index: 2, byKey: true, left: ["Night Train", "Quiet Lake"],
                  focusIndex: 1, labels: ["Live TV (2)", "Movies (2)", "Series (1)"] },
                { tag: "channel by its button", tab: 0, index: 1, byKey: false, left: ["City News"],
                  focusIndex: 0, labels: ["Live TV (1)", "Movies (3)", "Series (1)"] },
                // The only series: the page is empty and focus returns to the tabs.
                { tag: "only series", tab: 2, index: 0, byKey: true, left: [], focusIndex: -1,
                  labels: ["Live TV (2)", "Movies (3)", "Series (0)"] }
            ]
        }
        function test_04_removing(data) {
            addFixture()
            const s = open()
            for (let i = 0; i < data.tab; ++i)
                keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Down)
            const page = s.pages[data.tab]
            verify(page.focusAt(data.index))
            const removed = page.refs[data.index]
            if (data.byKey) {
                keyClick(Qt.Key_Delete)
            } else {
                keyClick(Qt.Key_Right)
                const button = findChild(page.list.currentItem, "removeFavoriteButton")
                verify(button.activeFocus, "Right reaches the row's remove button")
                keyClick(Qt.Key_Return)
            }
            compare(labels(s), data.labels)
            compare(names(page.refs), data.left)
            compare(FavoritesState.isFavoriteKey(removed.favoriteKey), false, "gone from the store")
            if (data.focusIndex < 0) {
                tryVerify(function () { return s.tabBar.tabAt(data.tab).activeFocus }, 5000)
                compare(findChild(page, "emptyStateTitle").text, "No favorite series yet")
            } else {
                const view = data.tab === 0 ? page.list : page.grid
                tryVerify(function () { return view.activeFocus && view.currentIndex === data.focusIndex }, 5000)
                verify(view.currentItem.activeFocus)
            }
        }

        function test_05_choosing_data() {
            return [
                { tag: "channel from the panel plays", tab: 0, index: 1, path: "/player/live",
                  check: function (extra) { compare(extra.streamUrl, TestPanel.url + "/live/user/pass/7.ts") } },
                { tag: "channel with its own address plays it", tab: 0, index: 0, path: "/player/live",
                  check: function (extra) { compare(extra.streamUrl, "http://127.0.0.1:9/play/3") } },
                { tag: "movie opens with its extension", tab: 1, index: 0, path: "/vod-details",
                  check: function (extra) {
                      compare(extra.streamId, "40")
                      compare(extra.containerExtension, "mkv")
                      compare(extra.rating, 6.5)
                      compare(extra.categoryId, "7")
                  } },
                { tag: "movie without an extension opens as mp4", tab: 1, index: 1, path: "/vod-details",
                  check: function (extra) {
                      compare(extra.streamId, "41")
                      compare(extra.containerExtension, "mp4")
                  } },
                { tag: "series opens its details", tab: 2, index: 0, path: "/series-details",
                  check: function (extra) {
                      compare(extra.seriesId, "90")
                      compare(extra.name, "Long Road")
                      compare(extra.genre, "")
                  } }
            ]
        }
        function test_05_choosing(data) {
            addFixture()
            const s = open()
            for (let i = 0; i < data.tab; ++i)
                keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Down)
            verify(s.pages[data.tab].focusAt(data.index))
            keyClick(Qt.Key_Return)
            tryCompare(Router, "location", data.path, 5000)
            data.check(Router.pages[Router.pages.length - 1].extra)
        }
    }
}
