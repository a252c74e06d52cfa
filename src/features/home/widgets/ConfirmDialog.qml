import Telvora
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// A question with "Cancel" and one confirming button; focus starts on "Cancel" and goes back
// to `returnFocusTo` when the dialog closes.
AppDialog {
    id: dialog

    property string confirmText: "OK"
    property Item returnFocusTo: null

    signal confirmed()

    parent: T.Overlay.overlay

    onOpened: cancelButton.forceActiveFocus()
    onClosed: {
        if (returnFocusTo && returnFocusTo.visible)
            returnFocusTo.forceActiveFocus()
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
                objectName: "dialogCancel"
                anchors.verticalCenter: parent.verticalCenter
                variant: "text"
                text: "Cancel"
                KeyNavigation.right: confirmButton
                onClicked: dialog.close()
            }

            AppButton {
                id: confirmButton
                objectName: "dialogConfirm"
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.confirmText
                KeyNavigation.left: cancelButton
                onClicked: {
                    dialog.close()
                    dialog.confirmed()
                }
            }
        }
    }
}
