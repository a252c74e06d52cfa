import Telvora
import QtQuick
import QtTest
import TelvoraTest

// The settings hub and the about page over the real account state: what shows signed in and
// out, where each tile leads, sign-out, and the licence page by keyboard.
Item {
    id: root
    width: 1280
    height: 800

    SettingsTestSupport {
        id: support
        test: test
    }

    Component {
        id: hubComponent
        SettingsScreen {
            width: root.width
            height: root.height
        }
    }

    Component {
        id: aboutComponent
        AboutScreen {
            width: root.width
            height: root.height
        }
    }

    TestCase {
        id: test
        name: "SettingsHub"
        when: windowShown

        function open(component) {
            const screen = createTemporaryObject(component, root)
            screen.forceActiveFocus()
            support.waitForInitialFocus(screen)
            return screen
        }

        function signOut() {
            if (!ActiveSourceState.signedIn)
                return
            ActiveSourceState.requestSignOut()
            tryCompare(ActiveSourceState, "signedIn", false, 10000)
        }

        function tile(screen, route) {
            return support.find(screen, "settingsTile_" + route)
        }

        function init() {
            TestPanel.resetAnswers()
        }

        function test_01_signedOutShowsTilesOnly() {
            signOut()
            const s = open(hubComponent)
            for (const route of ["/settings/profiles", "/settings/parental", "/settings/player",
                                 "/settings/backup", "/settings/about"])
                verify(tile(s, route) !== null && tile(s, route).visible, route)
            verify(!support.find(s, "accountHeader").visible)
            verify(!support.find(s, "signOutButton").visible)
        }

        function test_02_headerNamesTheAccount_data() {
            return [
                { tag: "xtream", playlist: false, name: "Living room", line: TestPanel.url },
                // The playlist address is never shown: it can carry the user's credentials.
                { tag: "playlist", playlist: true, name: "Kitchen list", line: "Playlist source" }
            ]
        }
        function test_02_headerNamesTheAccount(data) {
            const s = open(hubComponent)
            if (data.playlist)
                ActiveSourceState.requestLoginM3u("", TestPanel.playlistUrl, data.name)
            else
                ActiveSourceState.requestLoginXtream(data.name, "pass", TestPanel.url, "user")
            tryVerify(function () { return ActiveSourceState.signedIn && ActiveSourceState.profile.name === data.name },
                      15000)
            tryVerify(function () { return support.find(s, "accountHeader").visible }, 5000)
            compare(support.find(s, "accountName").text, data.name)
            compare(support.find(s, "accountSource").text, data.line)
            verify(support.find(s, "signOutButton").visible)
        }

        function test_03_tilesPushTheirPageByKeyboard_data() {
            return [
                { tag: "accounts", index: 0, route: "/settings/profiles" },
                { tag: "parental", index: 1, route: "/settings/parental" },
                { tag: "player", index: 2, route: "/settings/player" },
                { tag: "backup", index: 3, route: "/settings/backup" },
                { tag: "about", index: 4, route: "/settings/about" }
            ]
        }
        function test_03_tilesPushTheirPageByKeyboard(data) {
            Router.go("/settings")
            compare(Router.location, "/settings")
            const s = open(hubComponent)
            // Focus starts on the first tile; Down walks the tiles in order.
            tryVerify(function () { return tile(s, "/settings/profiles").activeFocus }, 3000)
            // Up from the top reaches Back to Home and stops there, without wrapping round.
            keyClick(Qt.Key_Up)
            verify(support.find(s, "backToHome").activeFocus)
            keyClick(Qt.Key_Up)
            verify(support.find(s, "backToHome").activeFocus, "Up at the top stays at the top")
            keyClick(Qt.Key_Down)
            verify(tile(s, "/settings/profiles").activeFocus)
            for (let i = 0; i < data.index; ++i)
                keyClick(Qt.Key_Down)
            verify(tile(s, data.route).activeFocus, "Down reaches " + data.route)
            keyClick(Qt.Key_Return)
            compare(Router.location, data.route)
            verify(Router.pop())
            compare(Router.location, "/settings")
        }

        function test_03b_catalogueRefreshChoiceByKeyboard() {
            const s = open(hubComponent)
            const labels = ["At every start", "Every hour", "Every 6 hours", "Only by hand"]
            for (let i = 0; i < labels.length; ++i) {
                const option = support.find(s, "catalogueRefresh_" + i)
                compare(option.label, labels[i])
                compare(option.checked, i === 1, "\"Every hour\" is the default")
            }
            tryVerify(function () { return tile(s, "/settings/profiles").activeFocus }, 3000)
            // Down from the last tile walks the choices.
            for (let i = 0; i < 5 + 3; ++i)
                keyClick(Qt.Key_Down)
            const byHand = support.find(s, "catalogueRefresh_3")
            verify(byHand.activeFocus, "Down reaches \"Only by hand\"")
            keyClick(Qt.Key_Return)
            compare(CatalogueRefreshState.policy, 3)
            verify(byHand.checked)
            verify(!support.find(s, "catalogueRefresh_1").checked)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Return)
            compare(CatalogueRefreshState.policy, 1)
        }

        function test_04_signOutAsksFirst() {
            if (!ActiveSourceState.signedIn) {
                ActiveSourceState.requestLoginXtream("Den", "pass", TestPanel.url, "user")
                tryCompare(ActiveSourceState, "signedIn", true, 15000)
            }
            const accounts = support.profileIds()
            const s = open(hubComponent)
            const button = support.find(s, "signOutButton")
            const dialog = s.signOutDialog
            button.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(dialog, "opened", true, 3000)
            // Cancel (focused first) changes nothing.
            keyClick(Qt.Key_Return)
            tryCompare(dialog, "visible", false, 3000)
            verify(ActiveSourceState.signedIn)
            verify(button.activeFocus, "focus comes back to the button")

            keyClick(Qt.Key_Return)
            tryCompare(dialog, "opened", true, 3000)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Return)
            tryCompare(ActiveSourceState, "signedIn", false, 10000)
            compare(support.profileIds(), accounts, "the saved accounts stay")
            tryVerify(function () { return !support.find(s, "accountHeader").visible && !button.visible }, 3000)
        }

        // Top-bar titles: weight 700, size 18, on the hub and on the pages above it.
        function test_04b_pageTitlesAreTopBarTitles_data() {
            return [
                { tag: "hub", component: hubComponent, title: "Settings" },
                { tag: "about", component: aboutComponent, title: "About & support" }
            ]
        }
        function test_04b_pageTitlesAreTopBarTitles(data) {
            const s = open(data.component)
            const title = support.find(s, "pageTitle")
            compare(title.text, data.title)
            compare(title.font.weight, 700)
            compare(title.font.pixelSize, 18)
        }

        function test_05_aboutShowsTheVersion() {
            const s = open(aboutComponent)
            const line = support.find(s, "versionLine").text
            verify(/^Version \d+\.\d+\.\d+ \(\d+\)$/.test(line), line)
        }

        function test_06_licencesByKeyboard() {
            const s = open(aboutComponent)
            tryVerify(function () { return support.find(s, "licensesRow").activeFocus }, 3000)
            keyClick(Qt.Key_Return)
            tryVerify(function () { return s.licensesShown }, 3000)
            const view = support.find(s, "licensesView")
            const list = view.list
            verify(list.activeFocus, "the library list takes focus")

            // Every library has a version, a licence name and its full licence text.
            const names = []
            for (const library of OpenSourceLicenses.libraries) {
                names.push(library.name)
                verify(library.version.length > 0, library.name)
                verify(library.license.length > 0, library.name)
                verify(OpenSourceLicenses.text(library.key).indexOf("Copyright") >= 0, library.name)
            }
            for (const expected of ["Qt 6 Base", "libmpv", "QtKeychain", "simdjson", "Inter typeface"])
                verify(names.some(n => n.indexOf(expected) === 0), expected + " in " + JSON.stringify(names))
            compare(OpenSourceLicenses.text("../index"), "", "only the listed texts can be read")

            // Down picks the next library and shows its text from the top.
            const firstText = view.shownText
            keyClick(Qt.Key_Down)
            compare(list.currentIndex, 1)
            verify(view.shownText !== firstText && view.shownText.length > 0)
            keyClick(Qt.Key_Up)
            compare(list.currentIndex, 0, "Qt's text is long enough to scroll")

            // Right enters the text; Page Down, End and Home scroll it.
            keyClick(Qt.Key_Right)
            verify(view.textFlick.activeFocus)
            verify(view.textFlick.contentHeight > view.textFlick.height * 2)
            keyClick(Qt.Key_PageDown)
            verify(view.textFlick.contentY > 0)
            keyClick(Qt.Key_End)
            compare(view.textFlick.contentY, view.textFlick.contentHeight - view.textFlick.height)
            keyClick(Qt.Key_Home)
            compare(view.textFlick.contentY, 0)
            keyClick(Qt.Key_Down)
            verify(view.textFlick.contentY > 0, "Down scrolls the text")
            keyClick(Qt.Key_Left)
            verify(list.activeFocus)

            // Back closes the licences and returns to their row.
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return !s.licensesShown }, 3000)
            verify(support.find(s, "licensesRow").activeFocus)
        }
    }
}
