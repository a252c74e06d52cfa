import Telvora
import QtQuick
import QtQuick.Templates as T

// "Enter PIN": checks the PIN with the keyring. `finished(true)` when it matched; any other
// way out (Cancel, Escape, Back, a click outside) gives `finished(false)`. A wrong PIN says so,
// empties the field and keeps the dialog open, as often as the user tries. A keyring that does
// not answer is not a wrong PIN: it says so and keeps what was typed for another try.
AppDialog {
    id: dialog

    readonly property alias pinField: pin
    readonly property alias buttons: foot
    readonly property bool busy: check.busy
    property string error: ""
    property bool _verified: false

    signal finished(bool verified)

    objectName: "enterPinDialog"
    parent: T.Overlay.overlay
    title: "Enter PIN"

    function submit() {
        const entered = pin.text.trim()
        if (entered.length === 0 || check.busy)
            return
        dialog.error = ""
        check.verify(entered)
    }

    onAboutToShow: {
        pin.clear()
        dialog.error = ""
        dialog._verified = false
    }
    onOpened: pin.forceActiveFocus()
    onAboutToHide: pin.clear()
    onClosed: dialog.finished(dialog._verified)

    ParentalPinCheck {
        id: check

        onChecked: (matches) => {
            if (!dialog.opened)
                return
            if (matches) {
                dialog._verified = true
                dialog.close()
                return
            }
            dialog.error = "Incorrect PIN"
            pin.clear()
            pin.forceActiveFocus()
        }

        onUnanswered: {
            if (!dialog.opened)
                return
            dialog.error = "Couldn't check the PIN: the system keyring did not answer."
            pin.forceActiveFocus()
        }
    }

    contentItem: Column {
        spacing: 14

        PinField {
            id: pin
            objectName: "pinField"
            label: "PIN"
            enabled: !check.busy
            errorText: dialog.error
            KeyNavigation.down: foot.confirmButton
            Keys.onReturnPressed: dialog.submit()
            Keys.onEnterPressed: dialog.submit()
        }
    }

    footer: PinDialogButtons {
        id: foot
        confirmText: "Unlock"
        busy: check.busy
        onCancelled: dialog.close()
        onConfirmed: dialog.submit()
    }
}
