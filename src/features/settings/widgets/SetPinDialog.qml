import Telvora
import QtQuick
import QtQuick.Templates as T

// "Set a PIN": a new PIN twice. Save closes with the trimmed PIN (`pinChosen`) when it has at
// least 4 characters and both match; Cancel, Escape or a click outside close without one.
AppDialog {
    id: dialog

    readonly property alias newPinField: newPin
    readonly property alias confirmPinField: confirmPin
    readonly property alias buttons: foot
    property string error: ""

    signal pinChosen(string pin)

    objectName: "setPinDialog"
    parent: T.Overlay.overlay
    title: "Set a PIN"

    function save() {
        const first = newPin.text.trim()
        if (first.length < 4) {
            dialog.error = "PIN must be at least 4 digits"
            return
        }
        if (first !== confirmPin.text.trim()) {
            dialog.error = "PINs don't match"
            return
        }
        dialog.close()
        dialog.pinChosen(first)
    }

    onAboutToShow: {
        newPin.clear()
        confirmPin.clear()
        dialog.error = ""
    }
    onOpened: newPin.forceActiveFocus()
    // The PIN does not stay in the fields once the dialog goes.
    onAboutToHide: {
        newPin.clear()
        confirmPin.clear()
    }

    Timer {
        id: keyboardDelay
        interval: 150
        onTriggered: {
            if (dialog.opened)
                Qt.inputMethod.show()
        }
    }

    contentItem: Column {
        spacing: 14

        PinField {
            id: newPin
            objectName: "newPinField"
            label: "New PIN"
            KeyNavigation.down: confirmPin
            Keys.onReturnPressed: {
                confirmPin.forceActiveFocus()
                keyboardDelay.restart()
            }
            Keys.onEnterPressed: {
                confirmPin.forceActiveFocus()
                keyboardDelay.restart()
            }
        }

        PinField {
            id: confirmPin
            objectName: "confirmPinField"
            label: "Confirm PIN"
            errorText: dialog.error
            KeyNavigation.up: newPin
            KeyNavigation.down: foot.confirmButton
            Keys.onReturnPressed: foot.confirmButton.forceActiveFocus()
            Keys.onEnterPressed: foot.confirmButton.forceActiveFocus()
        }
    }

    footer: PinDialogButtons {
        id: foot
        confirmText: "Save"
        onCancelled: dialog.close()
        onConfirmed: dialog.save()
    }
}
