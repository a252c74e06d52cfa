import Telvora
import QtQuick
import QtTest
import TelvoraTest
import TelvoraSettingsTest

// Manage accounts over the real account state and keyring: the rows, switching, add and edit
// pages, removal, sync and the empty list.
Item {
    id: root
    width: 1280
    height: 800

    SettingsTestSupport {
        id: support
        test: test
    }

    Component {
        id: screenComponent
        ProfilesSettingsScreen {
            width: root.width
            height: root.height
        }
    }

    // A watched list, so that a sync has something to reload.
    Component {
        id: watchComponent
        LiveCategoriesState {}
    }

    KeyringDelay {
        id: keyring
    }

    // As the window has it.
    FailedOperationMessages {}

    SignalSpy {
        id: operations
        target: ActiveSourceState
        signalName: "operationFinished"
    }

    TestCase {
        id: test
        name: "SavedAccounts"
        when: windowShown

        function open() {
            const screen = createTemporaryObject(screenComponent, root)
            screen.forceActiveFocus()
            support.waitForInitialFocus(screen)
            return screen
        }

        function rowNamed(screen, name) {
            for (let i = 0; i < screen.rowCount; ++i) {
                const row = screen.rowAt(i)
                if (row && row.profileName === name)
                    return row
            }
            return null
        }

        function signInXtream(name) {
            ActiveSourceState.requestLoginXtream(name, "pass", TestPanel.url, "user")
            tryVerify(function () { return ActiveSourceState.signedIn && ActiveSourceState.profile.name === name }, 15000)
        }

        function removeAll() {
            for (const id of support.profileIds())
                ActiveSourceState.requestDelete(id)
            tryCompare(ProfilesState, "count", 0, 10000)
        }

        function lastSettingsPage() {
            const stack = Router.branches[6]
            return stack.length > 0 ? stack[stack.length - 1] : null
        }

        function init() {
            support.clearMessages()
            TestPanel.resetAnswers()
            operations.clear()
        }

        function test_01_emptyList() {
            removeAll()
            const s = open()
            verify(support.find(s, "noAccounts").visible)
            compare(support.find(s, "noAccounts").title, "No saved accounts")
            verify(!support.find(s, "syncButton").visible, "no sync without an active account")
            tryVerify(function () { return support.find(s, "addAccountButton").activeFocus }, 3000)
        }

        function test_02_rowsNewestFirstWithTheActiveOneMarked() {
            ActiveSourceState.requestLoginM3u("", TestPanel.playlistUrl, "Kitchen list")
            tryVerify(function () { return ActiveSourceState.signedIn && ActiveSourceState.profile.name === "Kitchen list" }, 15000)
            signInXtream("Living room")
            const s = open()
            tryCompare(s, "rowCount", 2, 5000)
            verify(!support.find(s, "noAccounts").visible)
            const first = s.rowAt(0)
            const second = s.rowAt(1)
            compare(first.profileName, "Living room")
            compare(second.profileName, "Kitchen list")
            verify(support.find(first, "activeTag").visible)
            verify(!support.find(second, "activeTag").visible)
            compare(support.find(first, "accountAddress").text, TestPanel.url)
            compare(support.find(second, "accountAddress").text, TestPanel.playlistUrl)
            verify(support.find(s, "syncButton").visible)
        }

        function test_03_switchByKeyboard() {
            const s = open()
            tryCompare(s, "rowCount", 2, 5000)
            const active = s.rowAt(0)
            const other = s.rowAt(1)
            tryVerify(function () { return active.card.activeFocus }, 3000)
            // The active account's card does nothing.
            keyClick(Qt.Key_Return)
            wait(200)
            compare(operations.count, 0)
            compare(ActiveSourceState.profile.name, "Living room")

            keyClick(Qt.Key_Down)
            verify(other.card.activeFocus)
            keyClick(Qt.Key_Return)
            tryVerify(function () { return !ActiveSourceState.loading && ActiveSourceState.profile.name === "Kitchen list" }, 15000)
            compare(operations.signalArguments[0][0], "switch")
            compare(operations.signalArguments[0][1], "")
            compare(s.rowCount, 2, "the list keeps both accounts")
            tryVerify(function () { return support.find(s.rowAt(1), "activeTag").visible }, 3000)
            verify(!support.find(s.rowAt(0), "activeTag").visible)
            compare(JustSignedInState.value, true, "a switch goes through the media sync")
            JustSignedInState.value = false
        }

        function test_03b_failedSwitchSaysWhyAndKeepsTheList() {
            compare(ActiveSourceState.profile.name, "Kitchen list")
            const s = open()
            tryCompare(s, "rowCount", 2, 5000)
            const target = rowNamed(s, "Living room")
            // The Xtream account's password cannot be read: the keyring answers too late.
            keyring.slowDown(1500, 150)
            target.card.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(function () { return support.messages.length > 0 }, 10000)
            keyring.restore()
            compare(support.lastMessage().text, "Sign-in failed. Please try again.")
            tryVerify(function () { return !ActiveSourceState.loading }, 5000)
            compare(ActiveSourceState.profile.name, "Kitchen list", "still on the account it was on")
            compare(s.rowCount, 2)
            tryVerify(function () {
                const kept = rowNamed(s, "Kitchen list")
                const failed = rowNamed(s, "Living room")
                return kept !== null && failed !== null && support.find(kept, "activeTag").visible
                        && !support.find(failed, "activeTag").visible
            }, 3000, "the ACTIVE tag stays on the account in use")
            JustSignedInState.value = false
        }

        function test_04_addAndEditOpenTheSignInForm() {
            Router.go("/settings/profiles")
            const s = open()
            tryCompare(s, "rowCount", 2, 5000)
            const row = rowNamed(s, "Living room")
            // Right from the card reaches Edit, then Remove.
            row.card.forceActiveFocus()
            keyClick(Qt.Key_Right)
            verify(row.editButton.activeFocus, "Right goes from the card to Edit: " + s.Window.activeFocusItem)
            keyClick(Qt.Key_Return)
            let page = lastSettingsPage()
            compare(page.kind, "screen")
            compare(page.screen, "login")
            compare(page.extra.mode, "edit")
            compare(page.extra.editProfile.id, row.profileId)
            compare(page.extra.editProfile.serverUrl, TestPanel.url)
            verify(Router.pop())

            support.find(s, "addAccountButton").forceActiveFocus()
            keyClick(Qt.Key_Return)
            page = lastSettingsPage()
            compare(page.screen, "login")
            compare(page.extra.mode, "add")
            verify(Router.pop())
            compare(Router.location, "/settings/profiles")
        }

        function test_05_syncReloadsTheActiveCatalogue() {
            compare(ActiveSourceState.profile.name, "Kitchen list")
            const watch = createTemporaryObject(watchComponent, root)
            tryVerify(function () { return watch.hasValue }, 10000)
            const before = TestPanel.playlistDownloads
            const s = open()
            mouseClick(support.find(s, "syncButton"))
            compare(support.lastMessage().text, "Syncing Live TV, Movies, and Series…")
            // The playlist is downloaded again for the list that is watched.
            tryVerify(function () { return TestPanel.playlistDownloads > before }, 10000)
        }

        function test_06_removeAsksFirst_data() {
            return [
                { tag: "cancel keeps it", confirm: false },
                { tag: "another account: still signed in", confirm: true }
            ]
        }
        function test_06_removeAsksFirst(data) {
            const activeName = ActiveSourceState.profile.name
            const s = open()
            tryCompare(s, "rowCount", 2, 5000)
            const row = rowNamed(s, activeName === "Living room" ? "Kitchen list" : "Living room")
            const removedId = row.profileId
            row.removeButton.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(s.removeDialog, "opened", true, 3000)
            compare(s.removeDialog.message, "This removes \"" + row.profileName + "\" from this device.")
            if (data.confirm)
                keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Return)
            tryCompare(s.removeDialog, "visible", false, 3000)
            if (!data.confirm) {
                wait(200)
                compare(ProfilesState.count, 2)
                verify(row.removeButton.activeFocus, "focus comes back to the button")
                return
            }
            tryCompare(ProfilesState, "count", 1, 5000)
            verify(support.profileIds().indexOf(removedId) < 0)
            tryCompare(s, "rowCount", 1, 3000)
            verify(ActiveSourceState.signedIn)
            compare(ActiveSourceState.profile.name, activeName)
        }

        function test_06b_failedRemovalSaysWhyAndKeepsTheAccount() {
            const s = open()
            tryCompare(s, "rowCount", 1, 5000)
            const row = s.rowAt(0)
            const name = row.profileName
            keyring.refuseNext(1) // the password's removal
            row.card.forceActiveFocus()
            keyClick(Qt.Key_Delete)
            tryCompare(s.removeDialog, "opened", true, 3000)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Return)
            tryVerify(function () { return support.messages.length > 0 }, 10000)
            keyring.restore()
            compare(support.lastMessage().text, "The system keyring is not available: access was refused")
            compare(support.lastMessage().failure, true)
            compare(operations.signalArguments[0][0], "delete")
            compare(ProfilesState.count, 1)
            compare(s.rowCount, 1)
            compare(s.rowAt(0).profileName, name)
            verify(ActiveSourceState.signedIn)
        }

        function test_07_removingTheActiveAccountSignsOut() {
            const s = open()
            tryCompare(s, "rowCount", 1, 5000)
            const row = s.rowAt(0)
            verify(support.find(row, "activeTag").visible)
            row.card.forceActiveFocus()
            keyClick(Qt.Key_Delete)
            tryCompare(s.removeDialog, "opened", true, 3000)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Return)
            tryCompare(ActiveSourceState, "signedIn", false, 10000)
            tryCompare(s, "rowCount", 0, 3000)
            verify(support.find(s, "noAccounts").visible)
            verify(!support.find(s, "syncButton").visible)
        }
    }
}
