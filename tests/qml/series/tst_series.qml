import Telvora
import QtQuick
import QtTest
import TelvoraTest

// The Series screen and the series details screen over the real state, signed in to the test
// panel whose answers each test sets. The functions run in order: the first signs in, the last
// switches to a playlist account.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: seriesComponent
        SeriesScreen {
            width: root.width
            height: root.height
        }
    }

    Component {
        id: detailsComponent
        SeriesDetailsScreen {
            width: root.width
            height: root.height
        }
    }

    TestCase {
        id: test
        name: "Series"
        when: windowShown

        // Specials (season 0) come first in the list; season 2's first episode has a still.
        function seriesInfo(name) {
            return JSON.stringify({
                info: { name: name, cover: "http://127.0.0.1:9/cover.jpg", plot: "A plot", cast: "A, B", rating: "8.2", genre: "Drama" },
                seasons: [{ season_number: 0, name: "Specials" }, { season_number: 1, name: "Season 1" },
                          { season_number: 2, name: "Season 2" }],
                episodes: {
                    "2": [{ id: "201", title: "Return", episode_num: 1, container_extension: "mkv",
                            info: { movie_image: "http://127.0.0.1:9/still.jpg" } },
                          { id: "202", title: "End", episode_num: 2 }],
                    "1": [{ id: "101", title: "Pilot", episode_num: 1 }, { id: "102", title: "Two", episode_num: 2 },
                          { id: "103", title: "Three", episode_num: 3 }],
                    "0": [{ id: "900", title: "Special", episode_num: 1 }]
                }
            })
        }

        function series(id, name) {
            return { seriesId: String(id), name: name, coverUrl: "http://127.0.0.1:9/cover.jpg", categoryId: "7", rating: 8.2 }
        }

        function openDetails(item) {
            const s = createTemporaryObject(detailsComponent, root, { item: item })
            s.forceActiveFocus()
            tryCompare(s, "waiting", false, 10000)
            return s
        }

        function tiles(s) {
            const out = []
            for (let i = 0; i < s.episodeRepeater.count; ++i)
                out.push(s.episodeRepeater.itemAt(i))
            return out
        }

        function lastRequest() {
            return Router.pages[Router.pages.length - 1].extra
        }

        function cleanup() {
            TestPanel.resetAnswers()
            while (Router.location.indexOf("/player/") === 0 || Router.location === "/series-details")
                Router.pop()
        }

        function test_00_signIn() {
            ActiveSourceState.requestLoginXtream("Shows", "pass", TestPanel.url, "user")
            tryCompare(ActiveSourceState, "signedIn", true, 15000)
        }

        function test_01_gridStates_data() {
            return [
                { tag: "twelve series", fail: false, list: null, title: "", count: 12 },
                { tag: "empty category", fail: false, list: "[]", title: "No series in this category", count: 0 },
                { tag: "failed list", fail: true, list: null, title: "Something went wrong", count: 0 }
            ]
        }
        function test_01_gridStates(data) {
            if (data.list !== null)
                TestPanel.setAnswer("get_series", data.list)
            if (data.fail)
                TestPanel.failAction("get_series")
            const s = createTemporaryObject(seriesComponent, root)
            tryVerify(function () { return s.sidebar !== null && s.grid !== null }, 10000, "the sidebar shows")
            if (data.count > 0) {
                tryCompare(s.grid.sorted, "count", data.count, 10000)
                compare(s.grid.grid.itemAtIndex(0).card.placeholderIcon, "series")
                return
            }
            tryVerify(function () {
                const t = findChild(s.grid, "emptyStateTitle")
                return t !== null && t.text === data.title
            }, 10000, data.title)
            verify(s.sidebar.visible, "the sidebar stays")
        }

        function test_02_opensOnTheFirstSeasonAndKeepsTheChoice() {
            TestPanel.setAnswer("get_series_info", seriesInfo("Show"))
            const s = openDetails(series(1, "Show"))
            compare(s.seasons.map(x => x.name), ["Specials", "Season 1", "Season 2"])
            compare(s.seasonShown.number, 0, "season 0 first in the list is chosen")
            tryVerify(function () { return s.seasonSelector.currentItem && s.seasonSelector.currentItem.activeFocus }, 5000,
                      "focus starts on the chosen season")
            compare(tiles(s).map(t => t.heading), ["E1 · Special"])
            // Right twice and Enter choose season 2; its episodes replace the list.
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Return)
            compare(s.chosenSeason, 2)
            compare(tiles(s).map(t => t.heading), ["E1 · Return", "E2 · End"])
            // Down leaves the chips for the first episode, Up comes back to the chosen chip.
            keyClick(Qt.Key_Down)
            verify(tiles(s)[0].activeFocus, "Down from the chips reaches the first episode")
            keyClick(Qt.Key_Up)
            verify(s.seasonSelector.currentItem.activeFocus)
            compare(s.seasonSelector.currentItem.modelData.number, 2)
            // Details loaded again while the screen lives keep the season chosen.
            TestPanel.setAnswer("get_series_info", seriesInfo("Show, again"))
            s.detailsState.invalidate()
            tryCompare(findChild(s, "detailsTitle"), "text", "Show, again", 10000)
            compare(s.seasonShown.name, "Season 2")
            compare(tiles(s).map(t => t.heading), ["E1 · Return", "E2 · End"])
            // A still shows the image, none the movie icon.
            const [withStill, withoutStill] = tiles(s)
            compare(findChild(withStill, "episodePlaceholder").visible, false)
            compare(findChild(withoutStill, "episodePlaceholder").visible, true)
        }

        function test_03_progressFollowsSavedEntries() {
            TestPanel.setAnswer("get_series_info", seriesInfo("Tracked"))
            const s = openDetails(series(2, "Tracked"))
            s.seasonSelector.seasonChosen(1)
            const [first, second] = tiles(s)
            compare(first.progress, 0)
            compare(findChild(first, "episodeProgressTrack").visible, false)
            // The player saves as the user leaves: the tile follows at once.
            TestPanel.saveProgress({ key: "series:2:102", kind: "series", title: "Tracked", playbackId: "102",
                                     positionSeconds: 450, durationSeconds: 1800, updatedAt: new Date() })
            tryCompare(second, "progress", 0.25, 2000)
            verify(findChild(second, "episodeProgressTrack").visible)
            compare(findChild(second, "episodeProgressBar").width, 120 * 0.25)
            compare(first.progress, 0, "only the saved episode")
            TestPanel.saveProgress({ key: "series:2:102", kind: "series", title: "Tracked", playbackId: "102",
                                     positionSeconds: 900, durationSeconds: 1800, updatedAt: new Date() })
            tryCompare(second, "progress", 0.5, 2000)
        }

        function test_04_playingAnEpisode_data() {
            return [
                { tag: "no progress starts at once", row: 0, saved: 0, choice: "", start: 0 },
                { tag: "progress asks, resume", row: 1, saved: 95, choice: "resume", start: 95 },
                { tag: "progress asks, start over", row: 1, saved: 95, choice: "startOver", start: 0 },
                { tag: "progress asks, escape plays nothing", row: 1, saved: 95, choice: "escape", start: -1 }
            ]
        }
        function test_04_playingAnEpisode(data) {
            TestPanel.setAnswer("get_series_info", seriesInfo("Played"))
            const id = String(10 + test.playRun)
            test.playRun += 1
            if (data.saved > 0)
                TestPanel.saveProgress({ key: "series:" + id + ":202", kind: "series", title: "Played", playbackId: "202",
                                         positionSeconds: data.saved, durationSeconds: 1800, updatedAt: new Date() })
            const s = openDetails(series(id, "Played"))
            s.seasonSelector.seasonChosen(2)
            const tile = tiles(s)[data.row]
            tile.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            if (data.choice !== "") {
                tryCompare(s.resumeDialog, "opened", true, 5000)
                compare(s.resumeDialog.message, "You left off at 1:35.")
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
                verify(Router.location !== "/player/series")
                return
            }
            tryCompare(Router, "location", "/player/series", 5000)
            const request = lastRequest()
            compare(request.startPositionSeconds, data.start)
            compare(request.title, "Played")
            compare(request.progressKey, "series:" + id + ":" + (data.row === 0 ? "201" : "202"))
            verify(request.streamUrl.indexOf("/series/user/pass/" + (data.row === 0 ? "201.mkv" : "202.mp4")) > 0,
                   request.streamUrl)
        }
        property int playRun: 0

        function test_05_noSeasons() {
            TestPanel.setAnswer("get_series_info", JSON.stringify({ info: { name: "Empty" }, episodes: {} }))
            const s = openDetails(series(20, "Empty"))
            tryVerify(function () { return findChild(s, "noEpisodes") !== null }, 5000)
            compare(findChild(s, "noEpisodes").title, "No episodes available")
            compare(s.page.visible, false, "no header, no favorite button")
        }

        function test_06_failedDetailsOfferRetryAndBack() {
            TestPanel.failAction("get_series_info")
            const s = openDetails(series(21, "Broken"))
            const error = findChild(s, "detailsError")
            tryVerify(function () { return error.visible }, 10000)
            tryVerify(function () { return findChild(error, "retryButton").activeFocus }, 5000, "Try again has the focus")
            verify(findChild(error, "backButton").visible)
            TestPanel.resetAnswers()
            TestPanel.setAnswer("get_series_info", seriesInfo("Mended"))
            keyClick(Qt.Key_Return)
            tryCompare(findChild(s, "detailsTitle"), "text", "Mended", 10000)
            compare(error.visible, false)
        }

        function test_07_favoriteToggleShowsAtOnce() {
            TestPanel.setAnswer("get_series_info", seriesInfo("Loved"))
            const s = openDetails(series(22, "Loved"))
            const button = findChild(s, "favoriteButton")
            compare(button.text, "Add to Favorites")
            mouseClick(button)
            compare(button.text, "In Favorites")
            compare(FavoritesState.isFavoriteKey("series:22"), true)
            mouseClick(button)
            compare(button.text, "Add to Favorites")
        }

        function test_09_playlistAccountShowsOnlyTheExplanation() {
            const before = TestPanel.requestsFor("get_series_categories") + TestPanel.requestsFor("get_series")
            ActiveSourceState.requestLoginM3u("", TestPanel.playlistUrl, "List")
            tryVerify(function () { return ActiveSourceState.signedIn && ActiveSourceState.isM3u }, 15000)
            const s = createTemporaryObject(seriesComponent, root)
            const explanation = findChild(s, "playlistExplanation")
            verify(explanation !== null)
            compare(explanation.title, "Series needs an Xtream Codes account")
            compare(explanation.message, "M3U playlists don't carry season/episode data. Sign in with an Xtream Codes account (Settings → Manage Accounts) to browse Series.")
            compare(s.sortButton.visible, false)
            compare(s.browser, null, "nothing of the catalogue is watched")
            wait(100)
            compare(TestPanel.requestsFor("get_series_categories") + TestPanel.requestsFor("get_series"), before)
        }
    }
}
