import Telvora
import QtQuick
import QtTest
import TelvoraTest

// Catch-up from the guide grid, inside the real navigator and router, over the test panel's
// channels and guide: how far back the grid reaches, which programmes carry the archive mark,
// what Enter opens on past, current and future programmes, and the choice on the programme on
// air; a category parental control locks never opens in it. Live TV cards and switcher rows
// carry the mark too. Focus is checked after every key. The functions run in order: the first
// signs in.
Item {
    id: root
    width: 1280
    height: 800

    AppNavigator {
        id: navigator
        anchors.fill: parent
        focus: true
    }

    Component {
        id: switcherComponent
        SwitcherChannelList {
            width: 360
            height: 400
            categoryId: "1"
            currentChannelId: "2"
        }
    }

    TestCase {
        id: test
        name: "GuideCatchup"
        when: windowShown

        // On a whole minute, as the archive addresses name programmes.
        property real base: 0

        function stamp(utc) {
            const d = new Date(utc * 1000)
            const two = (n) => (n < 10 ? "0" : "") + n
            return "" + d.getUTCFullYear() + two(d.getUTCMonth() + 1) + two(d.getUTCDate()) + two(d.getUTCHours())
                    + two(d.getUTCMinutes()) + two(d.getUTCSeconds()) + " +0000"
        }

        function at(minutes) {
            return test.base + minutes * 60
        }

        function programme(channel, startMin, stopMin, title) {
            return "<programme channel=\"" + channel + "\" start=\"" + stamp(at(startMin)) + "\" stop=\""
                    + stamp(at(stopMin)) + "\"><title>" + title + "</title></programme>\n"
        }

        // "Arch" keeps three days of archive; "Plain" none, though the guide has a longer past of
        // it; "Empty" has an archive and nothing in the guide.
        function guideXml() {
            return "<?xml version=\"1.0\"?>\n<tv>\n"
                    + programme("c1", -180, -120, "Old") + programme("c1", -120, -30, "Earlier")
                    + programme("c1", -30, 30, "Now on 1") + programme("c1", 30, 90, "Later")
                    + programme("c2", -300, -120, "Long ago") + programme("c2", -120, -30, "Gone")
                    + programme("c2", -30, 30, "Now on 2") + programme("c2", 30, 90, "Next on 2")
                    + "</tv>\n"
        }

        // The panel's live list; `archive` false: no channel keeps one.
        function streamsJson(archive) {
            return JSON.stringify([
                { stream_id: 1, num: 1, name: "Arch", category_id: "1", stream_icon: "", epg_channel_id: "c1",
                  tv_archive: archive ? "1" : "0", tv_archive_duration: "3" },
                { stream_id: 2, num: 2, name: "Plain", category_id: "1", stream_icon: "", epg_channel_id: "c2",
                  tv_archive: 0, tv_archive_duration: 0 },
                { stream_id: 3, num: 3, name: "Empty", category_id: "1", stream_icon: "", epg_channel_id: "c3",
                  tv_archive: archive ? 1 : null, tv_archive_duration: 2 }
            ])
        }

        function focused() {
            return root.Window.activeFocusItem
        }

        function settled() {
            compare(FocusCheck.settledProblem(root), "")
        }

        function liveScreen() {
            const shell = navigator.currentPage
            const page = shell && shell.objectName === "homeShell" ? shell.currentSectionPage() : null
            return page && page.objectName === "liveTvScreen" ? page : null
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

        function initTestCase() {
            test.base = Math.floor(GuideActions.nowUtc() / 60) * 60
        }

        function cleanup() {
            const live = liveScreen()
            if (live && live.guideOpen)
                live.closeGuide()
            while (!navigator.currentPage || navigator.currentPage.objectName !== "homeShell"
                   || Router.location !== "/home") {
                if (!Router.pop())
                    Router.go("/home")
                wait(50)
            }
        }

        function test_00_signIn() {
            TestPanel.setAnswer("get_live_categories", JSON.stringify([{ category_id: "1", category_name: "News" }]))
            TestPanel.setAnswer("get_live_streams", streamsJson(true))
            TestPanel.setGuide(guideXml())
            ActiveSourceState.requestLoginXtream("Catch-up", "pass", TestPanel.url, "user")
            tryVerify(function () {
                return Router.location === "/home" && navigator.currentPage
                       && navigator.currentPage.objectName === "homeShell" && !JustSignedInState.value
            }, 20000, "home after signing in")
            GuideActions.refresh()
        }

        function openLive() {
            Router.go("/live")
            tryVerify(function () {
                const live = liveScreen()
                return live && live.channelList && live.channelList.channels.count === 3
            }, 10000, "Live TV with its channels")
            return liveScreen()
        }

        // The guide, opened by keyboard from the category list, with the programme on air of its
        // first channel focused.
        function openGuide() {
            const live = openLive()
            verify(live.focusSidebar())
            settled()
            keyClick(Qt.Key_Up)
            compare(focused(), live.guideButton, "Up reaches the Guide button, not " + FocusCheck.describe(focused()))
            keyClick(Qt.Key_Return)
            tryVerify(function () { return live.guideView !== null }, 5000, "the guide opens")
            const view = live.guideView
            tryCompare(view.rows, "count", 3, 10000)
            tryVerify(function () { return focusedTitle(view) === "Now on 1" }, 15000, "the programme on air is focused")
            settled()
            compare(focused(), view, "the grid has the keys, not " + FocusCheck.describe(focused()))
            return view
        }

        function focusedTitle(view) {
            const p = view.focusedProgramme()
            return p ? (p.placeholder ? "(none)" : p.title) : ""
        }

        // A key, then where focus settled.
        function key(k) {
            keyClick(k)
            settled()
        }

        function playerRequest() {
            tryCompare(Router, "location", "/player/live", 5000)
            tryVerify(function () { return navigator.currentPage && navigator.currentPage.objectName === "playerScreen" },
                      5000, "the player is on top")
            return Router.pages[Router.pages.length - 1].extra
        }

        // Leaves the player; the guide has the keys again on the same programme.
        function backToTheGuide(view, title) {
            keyClick(Qt.Key_Escape)
            tryCompare(Router, "location", "/live", 10000)
            tryVerify(function () { return navigator.currentPage && navigator.currentPage.objectName === "homeShell" },
                      5000)
            settled()
            compare(focused(), view, "back on the guide, not " + FocusCheck.describe(focused()))
            compare(focusedTitle(view), title)
        }

        function two(n) {
            return (n < 10 ? "0" : "") + n
        }

        // The panel's archive address of a programme (the panel names no time zone: UTC).
        function archiveUrl(streamId, start, stop) {
            const d = new Date(start * 1000)
            const when = d.getUTCFullYear() + "-" + two(d.getUTCMonth() + 1) + "-" + two(d.getUTCDate()) + ":"
                    + two(d.getUTCHours()) + "-" + two(d.getUTCMinutes())
            return TestPanel.url + "/timeshift/user/pass/" + Math.ceil((stop - start) / 60) + "/" + when + "/"
                    + streamId + ".ts"
        }

        function nowInView(view) {
            verify(findChild(view, "guideNowLine").visible, "now is in view")
            const p = view.focusedProgramme()
            verify(view.xOf(p.start) - view.contentX < view.visibleTimeWidth && view.xOf(p.stop) - view.contentX > 0,
                   "the programme on air shows")
        }

        // The grid reaches back to the first programme an archive of the list holds (on a half
        // hour), not to the longer past of the channel without one, and still opens at now. When
        // the list comes again without archives, it starts an hour before now, as without
        // catch-up, with the same hours in view.
        function test_01_reachesBackAsFarAsTheArchive() {
            const view = openGuide()
            compare(view.liveStartUtc, Math.floor((view.nowUtc - 3600) / 1800) * 1800)
            tryCompare(view, "startUtc", Math.floor(at(-180) / 1800) * 1800, 5000)
            nowInView(view)
            try {
                TestPanel.setAnswer("get_live_streams", streamsJson(false))
                verify(TestPanel.refreshCatalogueInBackground())
                tryCompare(view, "startUtc", view.liveStartUtc, 10000)
                settled()
                compare(focused(), view)
                compare(focusedTitle(view), "Now on 1")
                nowInView(view)
            } finally {
                TestPanel.setAnswer("get_live_streams", streamsJson(true))
                verify(TestPanel.refreshCatalogueInBackground())
            }
            tryCompare(view, "startUtc", Math.floor(at(-180) / 1800) * 1800, 10000)
            compare(focusedTitle(view), "Now on 1")
            nowInView(view)
        }

        // Left walks back into the archive, each programme scrolled into view with a cell of its
        // own drawn as focused (rows make cells only near the hours in view).
        function test_02_leftReachesTheOldestProgramme() {
            const view = openGuide()
            for (const title of ["Earlier", "Old", "Old"]) {
                key(Qt.Key_Left)
                compare(focusedTitle(view), title)
                const p = view.focusedProgramme()
                const left = view.xOf(p.start) - view.contentX
                verify(left >= 0 && view.xOf(p.stop) - view.contentX <= view.visibleTimeWidth,
                       title + " in view: " + left)
                const drawn = findChildren(view.rows, "guideCell").filter(c => c.visible && c.current)
                compare(drawn.length, 1, "one focused cell")
                compare(drawn[0].modelData.title, title)
                compare(drawn[0].border.width, 2, "with its focus ring")
            }
        }

        function cellsByTitle(view) {
            const cells = {}
            for (const cell of findChildren(view.rows, "guideCell")) {
                if (cell.visible && !cell.modelData.placeholder)
                    cells[cell.modelData.title] = cell
            }
            return cells
        }

        // The mark shows on what the archive plays: the past and current programmes of "Arch",
        // not its next one, nothing of "Plain".
        function test_03_marksOnlyWherePlayable_data() {
            return [
                { tag: "past, with an archive", title: "Old", marked: true },
                { tag: "past, with an archive, just ended", title: "Earlier", marked: true },
                { tag: "on air, with an archive", title: "Now on 1", marked: true },
                { tag: "future, with an archive", title: "Later", marked: false },
                { tag: "past, without an archive", title: "Gone", marked: false },
                { tag: "on air, without an archive", title: "Now on 2", marked: false },
                { tag: "future, without an archive", title: "Next on 2", marked: false }
            ]
        }
        function test_03_marksOnlyWherePlayable(data) {
            const view = openGuide()
            // Far enough back that the oldest programmes have cells.
            key(Qt.Key_Left)
            key(Qt.Key_Left)
            let cell = null
            tryVerify(function () { cell = cellsByTitle(view)[data.title]; return cell !== undefined && cell !== null },
                      5000, "a cell for " + data.title)
            const mark = findChild(cell, "guideArchiveMark")
            verify(mark !== null)
            compare(mark.visible, data.marked)
            compare(cell.playable, data.marked)
        }

        function test_04_enterOnAPastProgrammePlaysItFromTheArchive_data() {
            return [
                { tag: "Enter", key: Qt.Key_Return, lefts: 1, title: "Earlier", start: -120, stop: -30 },
                { tag: "Select, two back", key: Qt.Key_Select, lefts: 2, title: "Old", start: -180, stop: -120 }
            ]
        }
        function test_04_enterOnAPastProgrammePlaysItFromTheArchive(data) {
            const view = openGuide()
            for (let i = 0; i < data.lefts; ++i)
                key(Qt.Key_Left)
            compare(focusedTitle(view), data.title)
            if (data.key === Qt.Key_Select)
                TestPanel.remoteKey(view, data.key)
            else
                keyClick(data.key)
            const request = playerRequest()
            settled()
            verify(request.isCatchup, "a catch-up request")
            compare(request.catchupStart, at(data.start))
            compare(request.catchupEnd, at(data.stop))
            compare(request.streamUrl, archiveUrl("1", at(data.start), at(data.stop)))
            backToTheGuide(view, data.title)
        }

        // Enter on the programme on air of "Arch" asks; each answer opens its request, and Back or
        // Escape closes the choice with the grid's focus where it was.
        function test_05_theProgrammeOnAirAsks_data() {
            return [
                { tag: "Watch live", keys: [Qt.Key_Return], plays: "live" },
                { tag: "From the beginning", keys: [Qt.Key_Left, Qt.Key_Return], plays: "archive" },
                { tag: "From the beginning by Select", keys: [Qt.Key_Left, Qt.Key_Select], plays: "archive" },
                { tag: "Escape", keys: [Qt.Key_Escape], plays: "" },
                { tag: "Back", keys: [Qt.Key_Back], plays: "" },
                { tag: "Exit, after moving", keys: [Qt.Key_Left, Qt.Key_Exit], plays: "" }
            ]
        }
        function test_05_theProgrammeOnAirAsks(data) {
            const view = openGuide()
            const live = liveScreen()
            keyClick(Qt.Key_Return)
            const dialog = findChild(view, "catchupChoiceDialog")
            tryCompare(dialog, "opened", true, 5000)
            settled()
            compare(focused(), dialog.liveButton, "\"Watch live\" is focused, not " + FocusCheck.describe(focused()))
            compare(dialog.title, "Now on 1")
            compare(dialog.liveButton.text, "Watch live")
            compare(dialog.fromBeginningButton.text, "From the beginning")
            for (const k of data.keys) {
                if (k === Qt.Key_Back || k === Qt.Key_Exit || k === Qt.Key_Select)
                    TestPanel.remoteKey(focused(), k)
                else
                    keyClick(k)
                if (k === Qt.Key_Left)
                    compare(focused(), dialog.fromBeginningButton, "Left reaches \"From the beginning\"")
                if (data.plays === "" || k === Qt.Key_Left)
                    settled()
            }
            if (data.plays === "") {
                tryCompare(dialog, "visible", false, 5000)
                settled()
                compare(focused(), view, "back on the grid, not " + FocusCheck.describe(focused()))
                compare(focusedTitle(view), "Now on 1")
                compare(Router.location, "/live")
                return
            }
            const request = playerRequest()
            settled()
            if (data.plays === "live") {
                verify(!request.isCatchup, "the live channel")
                compare(request.title, "Arch")
                compare(request.streamUrl, BrowseActions.channelRequest(view.channels.model, 0).streamUrl)
            } else {
                verify(request.isCatchup, "a catch-up request")
                compare(request.catchupStart, at(-30))
                compare(request.catchupEnd, at(30))
                compare(request.streamUrl, archiveUrl("1", at(-30), at(30)))
            }
            backToTheGuide(view, "Now on 1")
            verify(live.guideOpen)
        }

        // What Enter did before catch-up stays: the channel plays live at once, no choice.
        function test_06_otherProgrammesPlayLive_data() {
            return [
                { tag: "future, with an archive", keys: [Qt.Key_Right], title: "Later", channel: "Arch" },
                { tag: "on air, without an archive", keys: [Qt.Key_Down], title: "Now on 2", channel: "Plain" },
                { tag: "past, without an archive", keys: [Qt.Key_Down, Qt.Key_Left], title: "Gone", channel: "Plain" },
                { tag: "an archive and no guide", keys: [Qt.Key_Down, Qt.Key_Down], title: "(none)", channel: "Empty" }
            ]
        }
        function test_06_otherProgrammesPlayLive(data) {
            const view = openGuide()
            for (const k of data.keys)
                key(k)
            compare(focusedTitle(view), data.title)
            keyClick(Qt.Key_Return)
            const request = playerRequest()
            settled()
            compare(findChild(view, "catchupChoiceDialog").visible, false, "no choice was asked")
            verify(!request.isCatchup, "the live channel")
            compare(request.title, data.channel)
            compare(request.streamUrl, BrowseActions.channelRequest(view.channels.model, view.focusRow).streamUrl)
            backToTheGuide(view, data.title)
        }

        // The live player's Guide key asks for the playing channel's category; one that parental
        // control locks never shows, the guide opens on a visible one.
        function test_07_aLockedCategoryNeverOpensInTheGuide() {
            const categories = [{ category_id: "1", category_name: "News" }, { category_id: "2", category_name: "Kids" }]
            TestPanel.setAnswer("get_live_categories", JSON.stringify(categories))
            verify(TestPanel.refreshCatalogueInBackground())
            ParentalControlState.requestSetPin("1234")
            tryCompare(ParentalControlState, "enabled", true, 5000)
            try {
                ParentalControlState.setLockedCategoryIds(["1"])
                tryCompare(ParentalControlState, "lockedCategoryIds", ["1"], 5000)
                const live = openLive()
                tryCompare(live, "selectedId", "2", 10000)
                LiveTvRequests.requestGuide("1")
                tryVerify(function () { return live.guideView !== null }, 5000, "the guide opens")
                const view = live.guideView
                compare(view.categoryId, "2")
                compare(view.categoryName, "Kids")
                tryCompare(view.rows, "count", 3, 10000)
                settled()
            } finally {
                ParentalControlState.setLockedCategoryIds([])
                ParentalControlState.requestDisable()
                tryCompare(ParentalControlState, "enabled", false, 5000)
                TestPanel.setAnswer("get_live_categories", JSON.stringify([categories[0]]))
                verify(TestPanel.refreshCatalogueInBackground())
            }
        }

        function test_08_liveTvCardsMarkTheArchive_data() {
            return [
                { tag: "with an archive", name: "Arch", marked: true },
                { tag: "without one", name: "Plain", marked: false },
                { tag: "with an archive, no guide", name: "Empty", marked: true }
            ]
        }
        function test_08_liveTvCardsMarkTheArchive(data) {
            const live = openLive()
            let card = null
            tryVerify(function () {
                card = findChildren(live.channelList.grid, "channelCard").filter(c => c.name === data.name)[0]
                return card !== undefined
            }, 10000, "the card of " + data.name)
            compare(card.hasArchive, data.marked)
            compare(findChild(card, "channelArchiveBadge").visible, data.marked)
        }

        function test_09_switcherRowsMarkTheArchive_data() {
            return test_08_liveTvCardsMarkTheArchive_data()
        }
        function test_09_switcherRowsMarkTheArchive(data) {
            const list = createTemporaryObject(switcherComponent, root)
            tryCompare(list.list, "count", 3, 10000)
            // The playing channel's row takes focus once the list shows.
            tryVerify(function () { return list.list.currentIndex === 1 && list.list.activeFocus }, 5000)
            settled()
            let row = null
            tryVerify(function () {
                row = findChildren(list.list, "switcherChannelRow").filter(r => r.channelName === data.name)[0]
                return row !== undefined
            }, 5000, "the row of " + data.name)
            compare(findChild(row, "switcherArchiveMark").visible, data.marked)
        }
    }
}
