import Telvora
import QtQuick
import QtTest
import TelvoraTest

// The Search screen over the real search state, signed in to the test panel whose lists each
// test sets. The functions run in order: the first signs in.
Item {
    id: root
    width: 1280
    height: 900

    Component {
        id: screenComponent
        SearchScreen {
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
        name: "Search"
        when: windowShown

        property var screen: null

        // A small catalogue in which "man" matches a channel, two movies and a series.
        function useCatalogue() {
            TestPanel.setAnswer("get_live_streams", JSON.stringify([
                { stream_id: 11, name: "Batman Live", category_id: "5", stream_icon: "" },
                { stream_id: 12, name: "News One", category_id: "5" },
                { stream_id: 13, name: "World News", category_id: "5" }
            ]))
            TestPanel.setAnswer("get_vod_streams", JSON.stringify([
                { stream_id: 21, name: "Batman Begins", category_id: "7", rating: "7.5", container_extension: "mkv" },
                { stream_id: 22, name: "Quiet Lake", category_id: "7" },
                { stream_id: 23, name: "Manhattan", category_id: "7", container_extension: "" }
            ]))
            TestPanel.setAnswer("get_series", JSON.stringify([
                { series_id: 31, name: "Batman Animated", category_id: "7", rating: "8" }
            ]))
            BrowseActions.syncActiveSourceContent()
        }

        // The screen with focus in its field; unless `loading` is set, once every list is in.
        function open(loading) {
            test.screen = createTemporaryObject(screenComponent, root)
            tryVerify(function () { return test.screen.searchBar.field.activeFocus }, 5000, "the field takes focus")
            if (!loading)
                settle()
            return test.screen
        }

        function settle() {
            tryVerify(function () { return !test.screen.catalogueLoading }, 10000, "the lists settle")
        }

        // Sets the text as the field would, then ends the typing pause at once.
        function search(text) {
            test.screen._onChanged(text)
            test.screen.typingPause.stop()
            test.screen.typingPause.triggered()
        }

        function names(row) {
            const out = []
            for (let i = 0; i < row.list.count; ++i)
                out.push(row.model.get(i).name)
            return out
        }

        function typeText(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function cleanup() {
            TestPanel.resetAnswers()
            TestPanel.listDelayMs = 0
            while (Router.pages.length > 1 && Router.pop()) {}
        }

        function test_00_signIn() {
            ActiveSourceState.requestLoginXtream("Search", "pass", TestPanel.url, "user")
            tryCompare(ActiveSourceState, "signedIn", true, 15000)
        }

        function test_01_typingPause() {
            useCatalogue()
            const s = open()
            // The test holds the pause open: whatever is typed stays out of force.
            s.typingPause.interval = 60000
            typeText("bat")
            compare(s.searchBar.text, "bat")
            compare(s.query, "")
            typeText("man")
            compare(s.query, "", "every key starts the pause again")
            s.typingPause.stop()
            s.typingPause.triggered()
            compare(s.query, "batman", "the text at the end of the pause, not at its start")
            tryCompare(s, "bodyState", "results", 10000)

            // With the real pause, the query follows on its own.
            s.typingPause.interval = 200
            keyClick(Qt.Key_Backspace)
            keyClick(Qt.Key_Backspace)
            keyClick(Qt.Key_Backspace)
            tryCompare(s, "query", "bat", 5000)
            // The clear button empties the field; after the pause the idle page is back.
            verify(s.searchBar.showsClear)
            mouseClick(findChild(s.searchBar, "clearButton"))
            compare(s.searchBar.text, "")
            tryCompare(s, "bodyState", "idle", 5000)
            verify(findChild(s, "searchIdle") !== null)
        }

        function test_02_groupedResults_data() {
            return [
                { tag: "case-insensitive substring in every kind", text: "MAN", state: "results",
                  live: ["Batman Live"], movies: ["Batman Begins", "Manhattan"], series: ["Batman Animated"] },
                { tag: "one kind only: the other rows are gone", text: "hatt", state: "results",
                  live: [], movies: ["Manhattan"], series: [] },
                { tag: "trimmed", text: "  news ", state: "results",
                  live: ["News One", "World News"], movies: [], series: [] },
                { tag: "only spaces is no query", text: "   ", state: "idle", live: [], movies: [], series: [] },
                { tag: "nothing found", text: "zebra", state: "empty", live: [], movies: [], series: [] }
            ]
        }
        function test_02_groupedResults(data) {
            useCatalogue()
            const s = open()
            search(data.text)
            tryCompare(s, "bodyState", data.state, 5000)
            compare(names(s.liveRow), data.live)
            compare(names(s.moviesRow), data.movies)
            compare(names(s.seriesRow), data.series)
            compare(s.liveRow.visible, data.live.length > 0)
            compare(s.moviesRow.visible, data.movies.length > 0)
            compare(s.seriesRow.visible, data.series.length > 0)
            if (data.movies.length > 0) {
                compare(findChild(s.moviesRow, "rowTitle").text, "Movies")
                compare(findChild(s.moviesRow, "rowCount").text, String(data.movies.length))
            }
            compare(findChild(s, "searchNoResults") !== null, data.state === "empty")
        }

        function test_03_noResultsOnlyOnceSearched_data() {
            return [
                // The lists arrive late: placeholders, then the results without typing again.
                { tag: "first load, slow", reload: false, delay: 1500, fail: [], text: "batman begins",
                  final: "results", movies: ["Batman Begins"] },
                // A sync (or an account switch) reloads lists that keep their old value meanwhile.
                { tag: "reload, slow", reload: true, delay: 1500, fail: [], text: "lake",
                  final: "results", movies: ["Quiet Lake"] },
                // A failed list counts as empty; the others are still searched.
                { tag: "failed movies", reload: true, delay: 300, fail: ["get_vod_streams"], text: "batman",
                  final: "results", movies: [] },
                { tag: "every list failed", reload: true, delay: 300,
                  fail: ["get_live_streams", "get_vod_streams", "get_series"], text: "batman",
                  final: "empty", movies: [] }
            ]
        }
        function test_03_noResultsOnlyOnceSearched(data) {
            useCatalogue()
            let s = null
            if (data.reload) {
                s = open()
                search("a")
                tryCompare(s, "bodyState", "results", 10000)
            }
            for (const action of data.fail)
                TestPanel.failAction(action)
            TestPanel.listDelayMs = data.delay
            BrowseActions.syncActiveSourceContent()
            if (!s)
                s = open(true)
            const seen = []
            s.bodyStateChanged.connect(function () { seen.push(s.bodyState) })
            search(data.text)
            const waiting = s.catalogueLoading
                    && s.liveRow.model.count + s.moviesRow.model.count + s.seriesRow.model.count === 0
            // Settled: every list in (or failed) and searched.
            settle()
            tryCompare(s, "bodyState", data.final, 5000)
            compare(names(s.moviesRow), data.movies)
            if (data.final === "results")
                verify(seen.indexOf("empty") < 0, "never \"No results\" before the lists are searched: " + seen)
            // Typed while the lists load: the placeholder stands in until they are searched.
            if (waiting)
                verify(seen.indexOf("loading") >= 0, "the placeholder showed: " + seen)
        }

        function test_04_queryChangeKeepsTheCatalogue() {
            useCatalogue()
            const s = open()
            search("bat")
            tryCompare(s, "bodyState", "results", 10000)
            const before = [TestPanel.requestsFor("get_live_streams"), TestPanel.requestsFor("get_vod_streams"),
                            TestPanel.requestsFor("get_series")]
            search("news")
            search("lake")
            tryCompare(s, "bodyState", "results", 10000)
            compare(names(s.moviesRow), ["Quiet Lake"])
            compare([TestPanel.requestsFor("get_live_streams"), TestPanel.requestsFor("get_vod_streams"),
                     TestPanel.requestsFor("get_series")], before, "no list is asked for again")
        }

        function test_05_choosingAResult_data() {
            return [
                { tag: "channel plays at once", downs: 1, path: "/player/live",
                  check: function (extra) { compare(extra.streamUrl, TestPanel.url + "/live/user/pass/11.ts") } },
                { tag: "movie opens its details", downs: 2, path: "/vod-details",
                  check: function (extra) {
                      compare(extra.streamId, "21")
                      compare(extra.name, "Batman Begins")
                      compare(extra.containerExtension, "mkv")
                      compare(extra.rating, 7.5)
                  } },
                { tag: "series opens its details", downs: 3, path: "/series-details",
                  check: function (extra) {
                      compare(extra.seriesId, "31")
                      compare(extra.name, "Batman Animated")
                      compare(extra.plot, "")
                  } }
            ]
        }
        function test_05_choosingAResult(data) {
            useCatalogue()
            const s = open()
            typeText("batman")
            tryCompare(s, "bodyState", "results", 10000)
            // Down from the field walks the rows; Enter chooses the first card of the row.
            for (let i = 0; i < data.downs; ++i)
                keyClick(Qt.Key_Down)
            const row = [s.liveRow, s.moviesRow, s.seriesRow][data.downs - 1]
            verify(row.list.activeFocus, "the row has focus")
            verify(row.list.itemAtIndex(0).activeFocus, "its first card shows focus")
            keyClick(Qt.Key_Return)
            tryCompare(Router, "location", data.path, 5000)
            data.check(Router.pages[Router.pages.length - 1].extra)
        }

        function test_06_movieWithoutExtensionOpensAsMp4() {
            useCatalogue()
            const s = open()
            search("manhattan")
            tryCompare(s, "bodyState", "results", 10000)
            s.moviesRow.list.itemAtIndex(0).activate()
            tryCompare(Router, "location", "/vod-details", 5000)
            compare(Router.pages[Router.pages.length - 1].extra.containerExtension, "mp4")
        }

        function test_07_keyboardBetweenFieldAndRows() {
            useCatalogue()
            const s = open()
            typeText("man")
            tryCompare(s, "bodyState", "results", 10000)
            keyClick(Qt.Key_Down)
            verify(s.liveRow.list.activeFocus)
            keyClick(Qt.Key_Down)
            verify(s.moviesRow.list.activeFocus)
            keyClick(Qt.Key_Right)
            compare(s.moviesRow.list.currentIndex, 1)
            verify(s.moviesRow.list.itemAtIndex(1).activeFocus)
            keyClick(Qt.Key_Down)
            verify(s.seriesRow.list.activeFocus)
            keyClick(Qt.Key_Down)
            verify(s.seriesRow.list.activeFocus, "nothing below the last row")
            keyClick(Qt.Key_Up)
            compare(s.moviesRow.list.currentIndex, 1, "a row keeps its place")
            verify(s.moviesRow.list.itemAtIndex(1).activeFocus)
            // Escape in a row returns to the field, which keeps its text.
            keyClick(Qt.Key_Escape)
            verify(s.searchBar.field.activeFocus)
            compare(s.searchBar.text, "man")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Up)
            verify(s.searchBar.field.activeFocus, "Up from the first row is the field")

            // Hidden (a page above, another section) and shown again: back on the same card.
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            const card = s.moviesRow.list.itemAtIndex(1)
            verify(card.activeFocus)
            s.visible = false
            elsewhere.forceActiveFocus()
            verify(!card.activeFocus)
            s.visible = true
            tryVerify(function () { return card.activeFocus }, 5000, "focus returns to the card")
        }

        function test_08_signedOutChoosesNothing() {
            useCatalogue()
            const s = open()
            search("batman")
            tryCompare(s, "bodyState", "results", 10000)
            const live = s.liveRow.model.get(0)
            const movie = s.moviesRow.model.get(0)
            ActiveSourceState.requestSignOut()
            tryCompare(ActiveSourceState, "signedIn", false, 10000)
            const depth = Router.pages.length
            verify(!s._onSelect(live))
            verify(!s._onSelect(movie))
            compare(Router.pages.length, depth)
        }
    }
}
