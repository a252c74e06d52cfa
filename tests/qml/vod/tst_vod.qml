import Telvora
import QtQuick
import QtTest
import TelvoraTest

// The Movies screen and the movie details screen over the real state, signed in to the test
// panel whose answers each test sets. The functions run in order: the first signs in.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: vodComponent
        VodScreen {
            width: root.width
            height: root.height
        }
    }

    Component {
        id: detailsComponent
        VodDetailsScreen {
            width: root.width
            height: root.height
        }
    }

    TestCase {
        id: test
        name: "Vod"
        when: windowShown

        // Five movies whose names, ratings and dates each sort differently. "dune" has no date.
        readonly property var fixture: [
            { stream_id: 1, name: "beta", category_id: "7", rating: "6.1", added: "1600000300" },
            { stream_id: 2, name: "Alpha", category_id: "7", rating: "9", added: "1600000100" },
            { stream_id: 3, name: "gamma", category_id: "7", rating: "", added: "1600000500" },
            { stream_id: 4, name: "dune", category_id: "7", rating: "7.5" },
            { stream_id: 5, name: "Échelle", category_id: "7", rating: "8", added: "1600000400" }
        ]

        function categoriesJson(ids) {
            return JSON.stringify(ids.map(id => ({ category_id: id, category_name: "Cat " + id })))
        }

        function movie(id, name) {
            return { streamId: String(id), name: name, posterUrl: "", categoryId: "7",
                     containerExtension: "mkv", rating: 7.5 }
        }

        function open() {
            const s = createTemporaryObject(vodComponent, root)
            s.forceActiveFocus()
            return s
        }

        function openDetails(item) {
            const s = createTemporaryObject(detailsComponent, root, { item: item })
            s.forceActiveFocus()
            return s
        }

        function gridOf(s) {
            tryVerify(function () { return s.grid !== null && s.grid.shown }, 10000, "the grid shows")
            return s.grid
        }

        function titles(grid) {
            const out = []
            for (let row = 0; row < grid.sorted.count; ++row)
                out.push(grid.itemAt(row).name)
            return out
        }

        function cleanup() {
            TestPanel.resetAnswers()
            while (Router.location.indexOf("/player/") === 0 || Router.location === "/vod-details")
                Router.pop()
        }

        function test_00_signIn() {
            ActiveSourceState.requestLoginXtream("Films", "pass", TestPanel.url, "user")
            tryCompare(ActiveSourceState, "signedIn", true, 15000)
        }

        function test_01_sortOrders_data() {
            return [
                { tag: "recently added (the start)", option: "", order: ["gamma", "Échelle", "beta", "Alpha", "dune"] },
                { tag: "order in playlist", option: "playlistOrder", order: ["beta", "Alpha", "gamma", "dune", "Échelle"] },
                { tag: "by name", option: "name", order: ["Alpha", "beta", "dune", "gamma", "Échelle"] },
                { tag: "by rating", option: "rating", order: ["Alpha", "Échelle", "dune", "beta", "gamma"] },
                { tag: "recently added", option: "dateAdded", order: ["gamma", "Échelle", "beta", "Alpha", "dune"] }
            ]
        }
        function test_01_sortOrders(data) {
            TestPanel.setAnswer("get_vod_categories", categoriesJson(["7", "8"]))
            TestPanel.setAnswer("get_vod_streams", JSON.stringify(test.fixture))
            const s = open()
            const grid = gridOf(s)
            s.browser.chosenCategoryId = "8"
            tryCompare(s, "selectedId", "8", 5000)
            tryVerify(function () { return grid.shown && grid.sorted.count === 5 }, 10000)
            const loads = TestPanel.requestsFor("get_vod_streams")
            if (data.option.length > 0) {
                // Through the menu, as a user does: its rows in menu order, the current one checked.
                const button = s.sortButton
                mouseClick(button)
                tryCompare(button.menu, "opened", true, 5000)
                const rows = []
                for (let i = 0; i < button.menu.count; ++i)
                    rows.push(button.menu.itemAt(i).text)
                compare(rows, ["Order in playlist", "By name", "By rating", "Recently Added"])
                verify(findChild(button.menu.contentItem, "sortOption_dateAdded").current, "the grid starts with Recently Added")
                mouseClick(findChild(button.menu.contentItem, "sortOption_" + data.option))
                tryCompare(button.menu, "visible", false, 5000)
                compare(s.sortOption, data.option)
            }
            tryVerify(function () { return JSON.stringify(titles(grid)) === JSON.stringify(data.order) }, 5000,
                      JSON.stringify(titles(grid)))
            compare(s.selectedId, "8", "the category stays")
            compare(TestPanel.requestsFor("get_vod_streams"), loads, "the same list is sorted again, not loaded again")
            // The cards show the sorted list: the first card is the first movie.
            tryVerify(function () { return grid.grid.itemAtIndex(0) !== null }, 5000)
            compare(grid.grid.itemAtIndex(0).card.title, data.order[0])
        }

        function test_02_statesWithRetry_data() {
            return [
                { tag: "categories failed", failCategories: true, movies: "[]", locked: [],
                  title: "Something went wrong", sidebar: false },
                { tag: "category list failed", failMovies: true, movies: "[]", locked: [],
                  title: "Something went wrong", sidebar: true },
                { tag: "empty category", movies: "[]", locked: [],
                  title: "No movies in this category", sidebar: true },
                { tag: "every category locked", movies: "[]", locked: ["7", "8"],
                  title: "No movies found", sidebar: false }
            ]
        }
        function test_02_statesWithRetry(data) {
            TestPanel.setAnswer("get_vod_categories", categoriesJson(["7", "8"]))
            TestPanel.setAnswer("get_vod_streams", data.movies)
            if (data.failCategories)
                TestPanel.failAction("get_vod_categories")
            if (data.failMovies)
                TestPanel.failAction("get_vod_streams")
            if (data.locked.length > 0) {
                ParentalControlState.requestSetPin("1234")
                tryCompare(ParentalControlState, "enabled", true, 5000)
                ParentalControlState.setLockedCategoryIds(data.locked)
            }
            const s = open()
            tryVerify(function () {
                const t = findChild(s, "emptyStateTitle")
                return t !== null && t.visible && t.text === data.title
            }, 10000, "shows " + data.title)
            compare(s.sidebar !== null, data.sidebar)
            if (data.locked.length > 0) {
                ParentalControlState.setLockedCategoryIds([])
                ParentalControlState.requestDisable()
                tryCompare(ParentalControlState, "enabled", false, 5000)
                tryVerify(function () { return s.sidebar !== null }, 5000, "unlocked, the categories come back")
                return
            }
            const retry = findChild(s, "retryButton")
            compare(retry !== null, data.failCategories === true || data.failMovies === true)
            if (!retry)
                return
            // "Try again" loads again what failed, and only that.
            const action = data.failCategories ? "get_vod_categories" : "get_vod_streams"
            const before = TestPanel.requestsFor(action)
            TestPanel.resetAnswers()
            TestPanel.setAnswer("get_vod_categories", categoriesJson(["7", "8"]))
            TestPanel.setAnswer("get_vod_streams", JSON.stringify(test.fixture))
            mouseClick(retry)
            tryVerify(function () { return s.grid !== null && s.grid.shown }, 10000, "the movies show after the retry")
            verify(TestPanel.requestsFor(action) > before)
        }

        function test_03_resumeChoices_data() {
            return [
                { tag: "nothing saved", saved: 0, label: "Play", dialog: false, choice: "", start: 0 },
                { tag: "under a second", saved: 0.4, label: "Play", dialog: false, choice: "", start: 0 },
                { tag: "resume", saved: 125, label: "Resume · 2:05", dialog: true, choice: "resume", start: 125 },
                { tag: "start over", saved: 3725, label: "Resume · 1:02:05", dialog: true, choice: "startOver", start: 0 },
                { tag: "escape", saved: 60, label: "Resume · 1:00", dialog: true, choice: "escape", start: -1 }
            ]
        }
        function test_03_resumeChoices(data) {
            TestPanel.setAnswer("get_vod_info", JSON.stringify({ info: { name: "Resumed", plot: "p" },
                                                                 movie_data: { stream_id: 30 + test.resumeRun } }))
            const id = String(30 + test.resumeRun)
            test.resumeRun += 1
            if (data.saved > 0)
                TestPanel.saveProgress({ key: "vod:" + id, kind: "vod", title: "Resumed", playbackId: id,
                                         positionSeconds: data.saved, durationSeconds: 7200,
                                         updatedAt: new Date() })
            const s = openDetails(movie(id, "Resumed"))
            tryCompare(s, "waiting", false, 10000)
            tryVerify(function () { return s.playButton.activeFocus }, 5000, "Play takes focus")
            compare(s.playButton.text, data.label)
            keyClick(Qt.Key_Return)
            if (!data.dialog) {
                tryCompare(Router, "location", "/player/vod", 5000)
                compare(s.resumeDialog.visible, false)
            } else {
                tryCompare(s.resumeDialog, "opened", true, 5000)
                compare(s.resumeDialog.title, "Resume playback?")
                compare(s.resumeDialog.message, "You left off at " + data.label.replace("Resume · ", "") + ".")
                verify(findChild(s.resumeDialog.footer, "resumeButton").activeFocus, "Resume has the focus")
                if (data.choice === "resume")
                    keyClick(Qt.Key_Return)
                else if (data.choice === "startOver")
                    mouseClick(findChild(s.resumeDialog.footer, "startOverButton"))
                else
                    keyClick(Qt.Key_Escape)
                tryCompare(s.resumeDialog, "visible", false, 5000)
            }
            if (data.start < 0) {
                wait(50)
                verify(Router.location !== "/player/vod", "a dismissed dialog plays nothing")
                return
            }
            tryCompare(Router, "location", "/player/vod", 5000)
            const request = Router.pages[Router.pages.length - 1].extra
            compare(request.startPositionSeconds, data.start)
            compare(request.progressKey, "vod:" + id)
            compare(request.title, "Resumed")
            verify(request.streamUrl.indexOf("/movie/user/pass/" + id + ".mkv") > 0, request.streamUrl)
        }
        property int resumeRun: 0

        function test_04_factsAndSections_data() {
            return [
                { tag: "everything", info: { name: "Full", rating: "7", genre: "Drama", releasedate: "2020-01-02",
                                              duration: "01:40:00", plot: "A plot", cast: "A, B", director: "C",
                                              youtube_trailer: "abc" },
                  facts: ["7.0", "Drama", "2020-01-02", "01:40:00"], sections: ["overviewSection", "castSection", "directorSection"],
                  trailer: true },
                { tag: "nothing", info: { name: "Bare", rating: "0" }, facts: [], sections: [], trailer: false }
            ]
        }
        function test_04_factsAndSections(data) {
            TestPanel.setAnswer("get_vod_info", JSON.stringify({ info: data.info, movie_data: { stream_id: 40 } }))
            const item = movie(40, "List name")
            item.rating = 0
            const s = openDetails(item)
            tryVerify(function () { return findChild(s, "detailsTitle").text === data.info.name }, 10000)
            const facts = []
            for (const name of ["ratingChip", "genreChip", "releaseDateChip", "durationChip"]) {
                const chip = findChild(s, name)
                if (chip.visible)
                    facts.push(chip.text)
            }
            compare(facts, data.facts)
            compare(findChild(s, "factsRow").visible, data.facts.length > 0)
            for (const name of ["overviewSection", "castSection", "directorSection"])
                compare(findChild(s, name).visible, data.sections.indexOf(name) >= 0, name)
            compare(findChild(s, "trailerButton").visible, data.trailer)
        }

        function test_05_trailerAddress_data() {
            return [
                { tag: "plain", reference: "dQw4w9WgXcQ", url: "https://www.youtube.com/watch?v=dQw4w9WgXcQ" },
                { tag: "ampersand adds no parameter", reference: "abc&autoplay=1",
                  url: "https://www.youtube.com/watch?v=abc%26autoplay%3D1" },
                { tag: "slash and hash stay in the value", reference: "../../evil#frag",
                  url: "https://www.youtube.com/watch?v=..%2F..%2Fevil%23frag" },
                { tag: "another site's address", reference: "https://evil.example/x?y=1",
                  url: "https://www.youtube.com/watch?v=https%3A%2F%2Fevil.example%2Fx%3Fy%3D1" },
                { tag: "blank", reference: "  ", url: "" }
            ]
        }
        function test_05_trailerAddress(data) {
            const url = VodActions.trailerUrl(data.reference)
            compare(url.toString(), data.url)
            if (data.url.length > 0) {
                compare(url.toString().indexOf("https://www.youtube.com/watch?v="), 0)
                compare(url.toString().split("#").length, 1, "no fragment")
                compare(url.toString().split("&").length, 1, "one parameter")
            }
        }

        function test_06_favoriteToggleShowsAtOnce() {
            TestPanel.setAnswer("get_vod_info", JSON.stringify({ info: { name: "Loved" }, movie_data: { stream_id: 50 } }))
            const s = openDetails(movie(50, "Loved"))
            tryCompare(s, "waiting", false, 10000)
            const button = findChild(s, "favoriteButton")
            const wasFavorite = FavoritesState.isFavoriteKey("vod:50")
            compare(button.text, wasFavorite ? "In Favorites" : "Add to Favorites")
            mouseClick(button)
            compare(FavoritesState.isFavoriteKey("vod:50"), !wasFavorite)
            compare(button.text, !wasFavorite ? "In Favorites" : "Add to Favorites")
            mouseClick(button)
            compare(button.text, wasFavorite ? "In Favorites" : "Add to Favorites")
            compare(FavoritesState.isFavoriteKey("vod:50"), wasFavorite)
        }

        function test_07_failedDetailsKeepPlay() {
            TestPanel.failAction("get_vod_info")
            const s = openDetails(movie(60, "From the list"))
            tryVerify(function () { return findChild(s, "detailsError").visible }, 10000, "the error shows")
            compare(findChild(s, "detailsTitle").text, "From the list")
            verify(findChild(findChild(s, "detailsError"), "backButton").visible, "with Back")
            // Play works from the list's record.
            mouseClick(s.playButton)
            tryCompare(Router, "location", "/player/vod", 5000)
            verify(Router.pages[Router.pages.length - 1].extra.streamUrl.indexOf("/movie/user/pass/60.mkv") > 0)
            Router.pop()
            // "Try again" loads the details again.
            TestPanel.resetAnswers()
            TestPanel.setAnswer("get_vod_info", JSON.stringify({ info: { name: "Loaded", plot: "Now" }, movie_data: { stream_id: 60 } }))
            mouseClick(findChild(findChild(s, "detailsError"), "retryButton"))
            tryCompare(findChild(s, "detailsTitle"), "text", "Loaded", 10000)
            compare(findChild(s, "detailsError").visible, false)
        }

        function test_08_arrowDownScrollsWhereNothingIsBelow() {
            const lines = []
            for (let i = 0; i < 80; ++i)
                lines.push("A long line of plot number " + i + ".")
            TestPanel.setAnswer("get_vod_info", JSON.stringify({ info: { name: "Long", plot: lines.join("\n"), youtube_trailer: "t" },
                                                                 movie_data: { stream_id: 70 } }))
            const s = openDetails(movie(70, "Long"))
            tryCompare(s, "waiting", false, 10000)
            tryVerify(function () { return s.playButton.activeFocus }, 10000)
            const flick = s.page.flickable
            // Right moves along the buttons; Down has no control below, so the page scrolls.
            keyClick(Qt.Key_Right)
            verify(findChild(s, "trailerButton").activeFocus)
            keyClick(Qt.Key_Down)
            tryCompare(flick, "contentY", 220, 2000)
            verify(findChild(s, "trailerButton").activeFocus, "focus stays")
            for (let i = 0; i < 60; ++i)
                keyClick(Qt.Key_Down)
            const bottom = flick.contentHeight - flick.height
            tryCompare(flick, "contentY", bottom, 3000)
            keyClick(Qt.Key_Up)
            tryCompare(flick, "contentY", bottom - 220, 2000)
        }

        function test_09_gridOpensDetailsByKeys() {
            TestPanel.setAnswer("get_vod_categories", categoriesJson(["7"]))
            TestPanel.setAnswer("get_vod_streams", JSON.stringify(test.fixture))
            const s = open()
            const grid = gridOf(s)
            verify(s.takeFocusFromShell())
            keyClick(Qt.Key_Right)
            verify(grid.grid.activeFocus)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Return)
            tryCompare(Router, "location", "/vod-details", 5000)
            // The second card of Recently Added.
            compare(Router.pages[Router.pages.length - 1].extra.name, "Échelle")
            Router.pop()
            // Up from the grid's first row reaches the sort button, Down comes back.
            keyClick(Qt.Key_Up)
            verify(s.sortButton.activeFocus)
            keyClick(Qt.Key_Down)
            verify(grid.grid.activeFocus)
            compare(grid.grid.currentIndex, 1, "on the same card")
        }

        // A remote's Info key opens the focused poster's details.
        function test_11_infoKeyOpensDetails() {
            TestPanel.setAnswer("get_vod_categories", categoriesJson(["7"]))
            TestPanel.setAnswer("get_vod_streams", JSON.stringify(test.fixture))
            const s = open()
            const grid = gridOf(s)
            verify(s.takeFocusFromShell())
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Right)
            TestPanel.remoteKey(s, Qt.Key_Info)
            tryCompare(Router, "location", "/vod-details", 5000)
            compare(Router.pages[Router.pages.length - 1].extra.name, "Échelle")
            Router.pop()
        }

        // A remote's Menu key opens the sort menu from the grid; a choice there sorts.
        function test_10_menuKeyOpensTheSortMenu() {
            TestPanel.setAnswer("get_vod_categories", categoriesJson(["7"]))
            TestPanel.setAnswer("get_vod_streams", JSON.stringify(test.fixture))
            const s = open()
            const grid = gridOf(s)
            verify(s.takeFocusFromShell())
            keyClick(Qt.Key_Right)
            verify(grid.grid.activeFocus)
            keyClick(Qt.Key_Menu)
            tryCompare(s.sortButton.menu, "opened", true, 5000)
            keyClick(Qt.Key_Up) // from Recently Added, the last row, to By rating
            keyClick(Qt.Key_Return)
            tryCompare(s.sortButton.menu, "visible", false, 5000)
            compare(s.sortOption, "rating")
        }
    }
}
