import Telvora
import QtQuick
import QtQuick.Templates as T

// "Remove account?" for a saved account. Focus starts on "Cancel"; when the dialog closes it
// goes back to the chip that asked, or to `fallbackFocus` once that chip has gone.
AppDialog {
    id: dialog

    property string profileId: ""
    property string profileName: ""
    property Item returnFocusTo: null
    property Item fallbackFocus: null

    function ask(profileId, name, returnFocusTo) {
        dialog.profileId = profileId
        dialog.profileName = name
        dialog.returnFocusTo = returnFocusTo
        dialog.open()
    }

    objectName: "removeDialog"
    parent: T.Overlay.overlay
    title: "Remove account?"
    message: "This removes \"" + profileName + "\" from this device."

    onOpened: cancelButton.forceActiveFocus()
    onClosed: {
        if (returnFocusTo && returnFocusTo.visible)
            returnFocusTo.forceActiveFocus()
        else if (fallbackFocus)
            fallbackFocus.forceActiveFocus()
    }

    footer: Item {
        implicitHeight: buttons.implicitHeight + 32

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            AppButton {
                id: cancelButton
                objectName: "removeCancel"
                anchors.verticalCenter: parent.verticalCenter
                variant: "text"
                text: "Cancel"
                KeyNavigation.right: removeButton
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: dialog.close()
            }

            AppButton {
                id: removeButton
                objectName: "removeConfirm"
                anchors.verticalCenter: parent.verticalCenter
                text: "Remove"
                KeyNavigation.left: cancelButton
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: {
                    const id = dialog.profileId
                    dialog.returnFocusTo = null
                    dialog.close()
                    ActiveSourceState.requestDelete(id)
                }
            }
        }
    }
}
