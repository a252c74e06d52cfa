import Telvora
import QtQuick
import QtTest
import TelvoraTest
import TelvoraSettingsTest

// Parental controls over the real parental state and keyring: setting, checking, changing and
// removing the PIN by keyboard, the categories it locks, and those categories gone from Live TV.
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
        ParentalControlScreen {
            width: root.width
            height: root.height
        }
    }

    Component {
        id: liveComponent
        LiveTvScreen {
            width: root.width
            height: root.height
        }
    }

    KeyringDelay {
        id: keyring
    }

    // As the window has it.
    FailedOperationMessages {}

    TestCase {
        id: test
        name: "ParentalControls"
        when: windowShown

        function categoriesJson(ids) {
            return JSON.stringify(ids.map(id => ({ category_id: id, category_name: "Cat " + id })))
        }

        function open() {
            const screen = createTemporaryObject(screenComponent, root)
            screen.forceActiveFocus()
            support.waitForInitialFocus(screen)
            return screen
        }

        // Types a PIN with the number keys, as a remote or a keypad would.
        function typeDigits(text) {
            for (const c of text) {
                if (c === " ")
                    keyClick(Qt.Key_Space)
                else
                    keyClick(Qt.Key_0 + Number(c), Qt.NoModifier)
            }
        }

        function setPinThroughDialog(screen, first, second) {
            const dialog = screen.setPinDialog
            tryCompare(dialog, "opened", true, 3000)
            verify(dialog.newPinField.activeFocus, "the new PIN field is focused")
            typeDigits(first)
            // The PIN never shows, only one dot per character.
            compare(dialog.newPinField.displayText, "•".repeat(first.length))
            keyClick(Qt.Key_Return)
            verify(dialog.confirmPinField.activeFocus, "Enter moves to the confirmation")
            typeDigits(second)
            keyClick(Qt.Key_Return)
            verify(dialog.buttons.confirmButton.activeFocus, "Enter in the confirmation moves to Save")
            compare(dialog.opened, true, "the confirmation does not save by itself")
            keyClick(Qt.Key_Return)
        }

        function enterPin(screen, pin) {
            const dialog = screen.enterPinDialog
            tryCompare(dialog, "opened", true, 3000)
            tryVerify(function () { return dialog.pinField.activeFocus }, 3000)
            typeDigits(pin)
            keyClick(Qt.Key_Return)
        }

        function disableWithoutScreen() {
            if (!ParentalControlState.enabled && !ParentalControlState.hasPin)
                return
            ParentalControlState.requestDisable()
            tryVerify(function () { return !ParentalControlState.enabled && !ParentalControlState.hasPin }, 5000)
        }

        function init() {
            support.clearMessages()
            TestPanel.resetAnswers()
        }

        function cleanup() {
            keyring.restore()
        }

        function cleanupTestCase() {
            ParentalControlState.setLockedCategoryIds([])
            disableWithoutScreen()
        }

        function test_00_signIn() {
            ActiveSourceState.requestLoginXtream("Parental", "pass", TestPanel.url, "user")
            tryVerify(function () { return ActiveSourceState.signedIn && ActiveSourceState.profile.name === "Parental" }, 15000)
            disableWithoutScreen()
        }

        function test_01_offShowsOnlyTheSwitch() {
            const s = open()
            verify(support.find(s, "enableSwitchRow").visible)
            compare(support.find(s, "enableSwitch").checked, false)
            verify(!support.find(s, "changePinButton").visible)
            verify(!support.find(s, "lockedPlaceholder").visible)
            verify(!s.sections.active, "no category list is loaded")
        }

        function test_02_cancellingTheNewPinLeavesItOff() {
            const s = open()
            tryVerify(function () { return support.find(s, "enableSwitchRow").activeFocus }, 3000)
            keyClick(Qt.Key_Return)
            tryCompare(s.setPinDialog, "opened", true, 3000)
            keyClick(Qt.Key_Escape)
            tryCompare(s.setPinDialog, "visible", false, 3000)
            wait(200)
            compare(ParentalControlState.enabled, false)
            compare(ParentalControlState.hasPin, false)
        }

        function test_03_newPinChecks_data() {
            return [
                { tag: "three digits", first: "123", second: "123", error: "PIN must be at least 4 digits" },
                { tag: "different", first: "1234", second: "1243", error: "PINs don't match" }
            ]
        }
        function test_03_newPinChecks(data) {
            const s = open()
            support.find(s, "enableSwitchRow").forceActiveFocus()
            keyClick(Qt.Key_Return)
            setPinThroughDialog(s, data.first, data.second)
            compare(s.setPinDialog.error, data.error)
            compare(s.setPinDialog.confirmPinField.errorText, data.error)
            verify(s.setPinDialog.opened, "the dialog stays")
            keyClick(Qt.Key_Escape)
            tryCompare(s.setPinDialog, "visible", false, 3000)
            compare(ParentalControlState.enabled, false)
        }

        function test_04_setPinWithATrailingBlankTurnsItOn() {
            TestPanel.setAnswer("get_live_categories", categoriesJson(["1", "2"]))
            const s = open()
            support.find(s, "enableSwitchRow").forceActiveFocus()
            keyClick(Qt.Key_Return)
            setPinThroughDialog(s, "2468 ", "2468")
            tryVerify(function () { return ParentalControlState.enabled && ParentalControlState.hasPin }, 5000)
            compare(s.setPinDialog.newPinField.text, "", "the PIN does not stay in the dialog")
            // Set during this visit: the categories show without asking again.
            verify(!s.enterPinDialog.opened)
            tryVerify(function () { return s.sections.item !== null }, 5000)
            verify(support.find(s, "changePinButton").visible)
            verify(!support.find(s, "lockedPlaceholder").visible)
        }

        function test_05_lockedCategoriesVanishFromLiveTv() {
            TestPanel.setAnswer("get_live_categories", categoriesJson(["1", "2"]))
            TestPanel.setAnswer("get_live_streams", JSON.stringify([
                { stream_id: 1, name: "One", category_id: "1" }, { stream_id: 2, name: "Two", category_id: "2" }]))
            const s = open()
            // Asked at once: the PIN "2468" (typed without the blank) opens the list.
            enterPin(s, "2468")
            tryVerify(function () { return s.sections.item !== null }, 5000)
            let box = null
            tryVerify(function () { box = support.find(s, "lock_1"); return box !== null && box.visible }, 10000)
            box.forceActiveFocus()
            keyClick(Qt.Key_Space)
            tryCompare(ParentalControlState, "lockedCategoryIds", ["1"], 3000)
            verify(box.checked)

            const live = createTemporaryObject(liveComponent, root)
            tryVerify(function () { return live.sidebar !== null }, 10000)
            tryVerify(function () { return live.visibleCategories.length === 1 }, 5000)
            compare(live.visibleCategories[0].id, "2", "the locked category is not listed")
            compare(live.selectedId, "2")

            // Unticking brings it back.
            box.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(ParentalControlState, "lockedCategoryIds", [], 3000)
            verify(!box.checked)
            tryVerify(function () { return live.visibleCategories.length === 2 }, 5000)
            ParentalControlState.setLockedCategoryIds(["1"])
        }

        function test_06_wrongPinKeepsTheDialog() {
            const s = open()
            const dialog = s.enterPinDialog
            enterPin(s, "1111")
            tryCompare(dialog, "error", "Incorrect PIN", 5000)
            verify(dialog.opened)
            compare(dialog.pinField.text, "", "the field is emptied")
            tryVerify(function () { return dialog.pinField.activeFocus }, 3000)
            // Any number of attempts.
            typeDigits("9999")
            keyClick(Qt.Key_Return)
            tryVerify(function () { return !dialog.busy && dialog.pinField.text === "" }, 5000)
            verify(dialog.opened)
            compare(dialog.error, "Incorrect PIN")
            // An empty PIN does nothing.
            keyClick(Qt.Key_Return)
            verify(dialog.opened)
            // Cancelling leaves the page locked.
            keyClick(Qt.Key_Escape)
            tryCompare(dialog, "visible", false, 3000)
            verify(support.find(s, "lockedPlaceholder").visible)
            verify(!s.sections.active)
            compare(ParentalControlState.enabled, true)
        }

        function test_07_lockedPageGuardsTheSwitchAndThePin_data() {
            return [
                { tag: "switch off", control: "enableSwitchRow" },
                { tag: "change PIN", control: "changePinButton" }
            ]
        }
        function test_07_lockedPageGuardsTheSwitchAndThePin(data) {
            const s = open()
            tryCompare(s.enterPinDialog, "opened", true, 3000)
            keyClick(Qt.Key_Escape)
            tryCompare(s.enterPinDialog, "visible", false, 3000)
            support.find(s, data.control).forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(s.enterPinDialog, "opened", true, 3000)
            keyClick(Qt.Key_Escape)
            tryCompare(s.enterPinDialog, "visible", false, 3000)
            wait(200)
            verify(!s.setPinDialog.opened, "no new PIN without the current one")
            verify(ParentalControlState.enabled && ParentalControlState.hasPin)
        }

        function test_08_changePinThenTurnOff() {
            const s = open()
            tryCompare(s.enterPinDialog, "opened", true, 3000)
            keyClick(Qt.Key_Escape)
            tryCompare(s.enterPinDialog, "visible", false, 3000)
            // The placeholder's button opens the list.
            support.find(s, "enterPinButton").forceActiveFocus()
            keyClick(Qt.Key_Return)
            enterPin(s, "2468")
            tryVerify(function () { return s.sections.active }, 5000)

            // Unlocked: changing the PIN asks only for the new one.
            support.find(s, "changePinButton").forceActiveFocus()
            keyClick(Qt.Key_Return)
            setPinThroughDialog(s, "13579", "13579")
            tryVerify(function () { return !s.setPinDialog.opened }, 3000)

            // A new visit asks for the new PIN; the old one no longer opens it.
            const again = open()
            enterPin(again, "2468")
            tryCompare(again.enterPinDialog, "error", "Incorrect PIN", 5000)
            typeDigits("13579")
            keyClick(Qt.Key_Return)
            tryVerify(function () { return again.sections.active }, 5000)

            // Off: the PIN goes, the locked choice stays for next time.
            support.find(again, "enableSwitchRow").forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(function () { return !ParentalControlState.enabled && !ParentalControlState.hasPin }, 5000)
            compare(ParentalControlState.lockedCategoryIds, ["1"])
            verify(!ParentalControlState.isCategoryHidden("1"))
            verify(!support.find(again, "changePinButton").visible)
        }

        function test_09_aFailedListShowsNoSection() {
            TestPanel.setAnswer("get_live_categories", categoriesJson(["1"]))
            TestPanel.setAnswer("get_series_categories", categoriesJson(["7"]))
            TestPanel.failAction("get_vod_categories")
            const s = open()
            support.find(s, "enableSwitchRow").forceActiveFocus()
            keyClick(Qt.Key_Return)
            setPinThroughDialog(s, "4321", "4321")
            tryVerify(function () { return s.sections.item !== null }, 5000)
            const live = support.find(s, "liveSection")
            const vod = support.find(s, "vodSection")
            const series = support.find(s, "seriesSection")
            tryVerify(function () { return live.shown && series.shown }, 10000)
            compare(vod.shown, false)
            compare(vod.rowCount, 0)
            compare(series.rowAt(0).text, "Cat 7")
            verify(series.rowAt(0).checked === false)
            compare(live.rowAt(0).checked, true, "category 1 is still locked from before")
        }

        // A keyring that does not answer (its unlock prompt cancelled) is not "no PIN": the page
        // shows and changes nothing, says why, and asks again on "Try again".
        function test_10_unansweredKeyringShowsNothingUntilItAnswers() {
            verify(ParentalControlState.enabled && ParentalControlState.hasPin)
            // A check of this run that was refused, then the one the page makes when it opens.
            keyring.refuseNext(2)
            ParentalControlState.checkPin()
            tryVerify(function () { return !ParentalControlState.checkingPin }, 5000)
            compare(ParentalControlState.pinKnown, false)
            verify(ParentalControlState.isCategoryHidden("1"), "the lock holds while the PIN is unknown")

            const s = open()
            const failure = support.find(s, "keyringFailure")
            tryVerify(function () { return failure.visible }, 5000)
            compare(failure.title, "Couldn't reach the system keyring to check the PIN.")
            compare(failure.retryButton.text, "Try again")
            tryVerify(function () { return failure.retryButton.activeFocus }, 3000)
            for (const name of ["enableSwitchRow", "changePinButton", "lockedPlaceholder"])
                verify(!support.find(s, name).visible, name + " is hidden")
            verify(!s.sections.active)
            wait(200)
            verify(!s.enterPinDialog.opened && !s.setPinDialog.opened)

            // The keyring answers now: the PIN is asked for, as on any visit.
            keyClick(Qt.Key_Return)
            tryVerify(function () { return ParentalControlState.pinKnown }, 5000)
            verify(!failure.visible)
            tryCompare(s.enterPinDialog, "opened", true, 3000)
            verify(!s.sections.active)

            // A check of the typed PIN that the keyring refuses is not a wrong PIN.
            keyring.refuseNext(1)
            enterPin(s, "4321")
            tryCompare(s.enterPinDialog, "error", "Couldn't check the PIN: the system keyring did not answer.", 5000)
            verify(s.enterPinDialog.opened)
            verify(!s.sections.active)
            tryVerify(function () { return s.enterPinDialog.pinField.activeFocus }, 3000)
            keyClick(Qt.Key_Return)
            tryVerify(function () { return s.sections.active }, 5000)
            verify(!s.enterPinDialog.opened)
        }

        // The keyring refuses the write: the message says why, nothing changes and the page
        // stays locked (it unlocks only once the PIN is stored).
        function test_11_refusedKeyringWritesSayWhyAndChangeNothing() {
            disableWithoutScreen()
            const s = open()
            tryVerify(function () { return support.find(s, "enableSwitchRow").activeFocus }, 3000)
            keyring.refuseNext(1)
            keyClick(Qt.Key_Return)
            setPinThroughDialog(s, "5555", "5555")
            tryVerify(function () { return support.messages.length > 0 }, 5000)
            compare(support.lastMessage().text, "The system keyring is not available: access was refused")
            compare(support.lastMessage().failure, true)
            compare(ParentalControlState.enabled, false)
            compare(ParentalControlState.hasPin, false)
            compare(s.unlocked, false)
            verify(!s.sections.active)

            // Stored this time; then turning it off is refused.
            keyring.restore()
            support.find(s, "enableSwitchRow").forceActiveFocus()
            keyClick(Qt.Key_Return)
            setPinThroughDialog(s, "5555", "5555")
            tryVerify(function () { return s.unlocked && s.sections.active }, 5000)
            verify(!s.enterPinDialog.opened, "a PIN set here is not asked for")
            support.clearMessages()
            keyring.refuseNext(1)
            support.find(s, "enableSwitchRow").forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(function () { return support.messages.length > 0 }, 5000)
            compare(support.lastMessage().text, "The system keyring is not available: access was refused")
            verify(ParentalControlState.enabled && ParentalControlState.hasPin)
            compare(support.find(s, "enableSwitch").checked, true)
        }


    }
}
