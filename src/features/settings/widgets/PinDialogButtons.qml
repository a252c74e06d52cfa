import Telvora
import QtQuick

// The two buttons at the foot of a PIN dialog: "Cancel" and the confirming one.
Item {
    id: foot

    property string confirmText: "OK"
    property bool busy: false
    readonly property alias cancelButton: cancel
    readonly property alias confirmButton: confirm

    signal cancelled()
    signal confirmed()

    implicitHeight: buttons.implicitHeight + 32

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        AppButton {
            id: cancel
            objectName: "pinCancel"
            variant: "text"
            text: "Cancel"
            enabled: !foot.busy
            KeyNavigation.right: confirm
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: foot.cancelled()
        }

        AppButton {
            id: confirm
            objectName: "pinConfirm"
            text: foot.confirmText
            enabled: !foot.busy
            KeyNavigation.left: cancel
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: foot.confirmed()
        }
    }
}
