import Telvora
import QtQuick
import QtTest
import TelvoraTest

// The home screen over the real state, signed in to the test panel whose answers each test
// sets. The functions run in order: the first signs in.
Item {
    id: root
    width: 1280
    height: 900

    Component {
        id: homeComponent
        HomeScreen {
            width: root.width
            height: root.height
        }
    }

    Component {
        id: lineComponent
        AccountInfoLine {}
    }

    TestCase {
        id: test
        name: "Home"
        when: windowShown

        function moviesJson(count, undatedEvery) {
            const out = []
            for (let i = 1; i <= count; ++i) {
                const movie = { stream_id: i, name: "Movie " + i, category_id: "7", rating: "7" }
                // Day i: a higher id is newer; some have no date at all.
                if (!(undatedEvery > 0 && i % undatedEvery === 0))
                    movie.added = String(1600000000 + i * 86400)
                out.push(movie)
            }
            return JSON.stringify(out)
        }

        // The titles of a short row's cards, all of them laid out.
        function titles(list) {
            const out = []
            for (let i = 0; i < list.count; ++i)
                out.push(list.itemAtIndex(i).title)
            return out
        }

        function cleanup() {
            TestPanel.resetAnswers()
        }

        function test_00_signIn() {
            ActiveSourceState.requestLoginXtream("Evening", "pass", TestPanel.url, "user")
            tryCompare(ActiveSourceState, "signedIn", true, 15000)
        }

        function test_01_clockFormat_data() {
            return [
                { tag: "morning", time: new Date(2026, 2, 5, 9, 5), text: "09:05 AM" },
                { tag: "midnight", time: new Date(2026, 2, 5, 0, 7), text: "12:07 AM" },
                { tag: "evening", time: new Date(2026, 2, 5, 21, 30), text: "09:30 PM" }
            ]
        }
        function test_01_clockFormat(data) {
            const home = createTemporaryObject(homeComponent, root)
            const clock = findChild(home, "liveClock")
            clock.now = data.time
            compare(clock.text, data.text)
        }

        function test_02_accountLine_data() {
            return [
                { tag: "xtream with expiry", profile: { isXtream: true, username: "anna", expiresAt: new Date(2026, 2, 5, 12, 0) },
                  shown: true, text: "anna · Expires 5 Mar 2026" },
                { tag: "xtream without expiry", profile: { isXtream: true, username: "anna" },
                  shown: true, text: "anna · Expires Unlimited" },
                { tag: "playlist", profile: { isXtream: false, username: "" }, shown: false, text: "" }
            ]
        }
        function test_02_accountLine(data) {
            const line = createTemporaryObject(lineComponent, root, { profile: data.profile })
            verify(line, "the account line is made")
            compare(line.visible, data.shown)
            compare(line.text, data.text)
        }

        function test_03_headerAndRows() {
            TestPanel.setAnswer("get_vod_streams", moviesJson(400, 0))
            const home = createTemporaryObject(homeComponent, root)
            compare(findChild(home, "accountName").text, "Evening")
            // The panel's account expires in 2030.
            verify(findChild(home, "accountInfoLine").text.indexOf("user · Expires ") === 0)
            // Nothing saved yet: the row is absent, not empty.
            compare(ContinueWatchingState.count, 0)
            verify(!home.continueWatchingRow.visible)
            tryVerify(function () { return home.moviesRow.visible }, 10000, "the movies row shows")
            const rows = home.newestMovies
            compare(rows.length, 16, "the 16 newest of 400")
            const first = findChild(home, "moviesTile")
            compare(first.subtitle, "400 movies")
            // Newest first: movies 400, 399, ...
            tryCompare(home.moviesRow.list, "count", 16, 5000)
            compare(home.moviesRow.list.itemAtIndex(0).title, "Movie 400")
            compare(home.moviesRow.list.itemAtIndex(1).title, "Movie 399")
            // Channels and series load on their own; the movies row says nothing about them.
            tryCompare(findChild(home, "liveTile"), "subtitle", "1 channel", 10000)
            tryCompare(findChild(home, "seriesTile"), "subtitle", "12 series", 10000)
        }

        function test_04_undatedMoviesComeLast() {
            // Every movie of 15 but the third has no date.
            const movies = []
            for (let i = 1; i <= 15; ++i)
                movies.push({ stream_id: i, name: "Movie " + i, category_id: "7", added: i === 3 ? "1600000000" : "" })
            TestPanel.setAnswer("get_vod_streams", JSON.stringify(movies))
            BrowseActions.syncActiveSourceContent()
            const home = createTemporaryObject(homeComponent, root)
            tryCompare(home.moviesRow.list, "count", 15, 10000)
            compare(home.moviesRow.list.itemAtIndex(0).title, "Movie 3", "the one dated movie first")
        }

        function test_05_sectionErrorRetry() {
            TestPanel.failAction("get_vod_streams")
            BrowseActions.syncActiveSourceContent()
            const home = createTemporaryObject(homeComponent, root)
            tryVerify(function () { return findChild(home, "sectionLoadError") !== null }, 10000)
            verify(!home.moviesRow.visible)
            // The rest of the page stays: the series row is there.
            tryVerify(function () { return home.seriesRow.visible }, 10000)
            TestPanel.resetAnswers()
            TestPanel.setAnswer("get_vod_streams", moviesJson(3, 0))
            mouseClick(findChild(home, "sectionRetry"))
            tryCompare(home.moviesRow.list, "count", 3, 10000)
        }

        function test_05b_failedBackgroundRefreshSaysSo() {
            const home = createTemporaryObject(homeComponent, root)
            tryVerify(function () { return home.moviesLoaded && home.seriesLoaded }, 10000)
            const notice = findChild(home, "catalogueNotice")
            verify(!notice.visible)
            const newest = home.newestMovies.length
            TestPanel.failAction("get_vod_streams", 503)
            verify(TestPanel.refreshCatalogueInBackground())
            tryVerify(function () { return notice.visible }, 10000)
            compare(findChild(home, "catalogueNoticeText").text,
                    "Showing the catalogue from just now; couldn't refresh: Server responded with status 503.")
            // The movies shown stay.
            verify(home.moviesLoaded)
            compare(home.newestMovies.length, newest)
            // The Home sync asks afresh, and the notice goes.
            TestPanel.resetAnswers()
            BrowseActions.syncActiveSourceContent()
            tryVerify(function () { return !notice.visible }, 10000)
        }

        function test_06_keyboardMovesBetweenRows() {
            const home = createTemporaryObject(homeComponent, root)
            tryVerify(function () { return home.seriesRow.visible }, 10000)
            verify(home.takeFocusFromShell())
            verify(findChild(home, "liveTile").activeFocus)
            keyClick(Qt.Key_Right)
            verify(findChild(home, "moviesTile").activeFocus)
            keyClick(Qt.Key_Up)
            verify(findChild(home, "settingsButton").activeFocus)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            // No movies here: from the tiles straight to the series row.
            verify(home.seriesRow.list.activeFocus || home.moviesRow.list.activeFocus)
        }

        function test_07_removeHistoryAsksThenClears() {
            const saved = [["vod:11", "Saved Movie"], ["vod:12", "Other Movie"]]
            for (let i = 0; i < saved.length; ++i) {
                verify(TestPanel.saveProgress({ key: saved[i][0], kind: "vod", title: saved[i][1],
                                                playbackId: saved[i][0].slice(4), positionSeconds: 300,
                                                durationSeconds: 3600 }))
            }
            const home = createTemporaryObject(homeComponent, root)
            tryCompare(ContinueWatchingState, "count", 2, 5000)
            verify(home.continueWatchingRow.visible)
            tryCompare(home.continueWatchingRow.list, "count", 2, 5000)
            const dialog = findChild(home, "clearHistoryDialog")
            const button = findChild(home, "removeHistoryButton")

            // It asks first, with focus on "Cancel": Enter keeps everything.
            mouseClick(button)
            tryCompare(dialog, "opened", true, 5000)
            compare(ContinueWatchingState.count, 2)
            keyClick(Qt.Key_Return)
            tryCompare(dialog, "visible", false, 5000)
            compare(ContinueWatchingState.count, 2)
            verify(ContinueWatchingState.progressForKey("vod:11").positionSeconds === 300)

            // "Remove" (Right, Enter) clears the row and the store behind it.
            mouseClick(button)
            tryCompare(dialog, "opened", true, 5000)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Return)
            tryCompare(ContinueWatchingState, "count", 0, 5000)
            verify(!home.continueWatchingRow.visible)
            ContinueWatchingState.reload()
            compare(ContinueWatchingState.count, 0)
            compare(Object.keys(ContinueWatchingState.progressForKey("vod:11")).length, 0)
        }

        // Parental control on: the rows and the tiles' pictures leave out the locked categories'
        // items, and take them back once those are unlocked or the control is switched off.
        function test_08_lockedCategoriesLeftOut() {
            const movies = []
            for (let i = 1; i <= 10; ++i) {
                movies.push({ stream_id: i, name: "Movie " + i, category_id: i % 2 === 0 ? "8" : "7",
                              stream_icon: "http://127.0.0.1:9/poster" + i + ".png",
                              added: String(1600000000 + i * 86400) })
            }
            const series = []
            for (let i = 1; i <= 4; ++i) {
                series.push({ series_id: String(i), name: "Series " + i, category_id: i === 4 ? "9" : "7",
                              last_modified: String(1600000000 + i * 86400) })
            }
            TestPanel.setAnswer("get_vod_streams", JSON.stringify(movies))
            TestPanel.setAnswer("get_series", JSON.stringify(series))
            TestPanel.setAnswer("get_live_streams", JSON.stringify([
                { stream_id: 1, name: "Late Show", category_id: "6", stream_icon: "http://127.0.0.1:9/late.png" },
                { stream_id: 2, name: "News One", category_id: "5", stream_icon: "http://127.0.0.1:9/news.png" }
            ]))
            BrowseActions.syncActiveSourceContent()
            ParentalControlState.requestSetPin("1234")
            tryCompare(ParentalControlState, "enabled", true, 5000)
            compare(ParentalControlState.setLockedCategoryIds(["6", "8", "9"]), "")

            const home = createTemporaryObject(homeComponent, root)
            const moviesTile = findChild(home, "moviesTile")
            const liveTile = findChild(home, "liveTile")
            const seriesTile = findChild(home, "seriesTile")
            tryCompare(home.moviesRow.list, "count", 5, 10000)
            compare(titles(home.moviesRow.list), ["Movie 9", "Movie 7", "Movie 5", "Movie 3", "Movie 1"],
                    "newest first, no locked movie")
            tryCompare(home.seriesRow.list, "count", 3, 10000)
            compare(titles(home.seriesRow.list), ["Series 3", "Series 2", "Series 1"])
            compare(String(moviesTile.imageUrl), "http://127.0.0.1:9/poster9.png")
            tryCompare(liveTile, "subtitle", "2 channels", 10000)
            compare(String(liveTile.imageUrl), "http://127.0.0.1:9/news.png")

            ParentalControlState.setLockedCategoryIds([])
            tryCompare(home.moviesRow.list, "count", 10, 5000)
            compare(home.moviesRow.list.itemAtIndex(0).title, "Movie 10")
            tryCompare(home.seriesRow.list, "count", 4, 5000)
            compare(String(moviesTile.imageUrl), "http://127.0.0.1:9/poster10.png")
            compare(String(liveTile.imageUrl), "http://127.0.0.1:9/late.png")

            // Locked again, then parental control switched off: everything shows.
            ParentalControlState.setLockedCategoryIds(["6", "8", "9"])
            tryCompare(home.moviesRow.list, "count", 5, 5000)
            ParentalControlState.requestDisable()
            tryCompare(ParentalControlState, "enabled", false, 5000)
            tryCompare(home.moviesRow.list, "count", 10, 5000)
            compare(home.seriesRow.list.count, 4)
            compare(String(liveTile.imageUrl), "http://127.0.0.1:9/late.png")
            ParentalControlState.setLockedCategoryIds([])
        }
    }
}
