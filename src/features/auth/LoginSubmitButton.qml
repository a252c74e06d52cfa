import Telvora
import QtQuick

// The full-width button that sends a login form; while `busy` it is disabled and its label
// gives way to a progress circle.
AppButton {
    id: button

    property bool busy: false

    width: parent ? parent.width : implicitWidth
    enabled: !busy
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    AppBusyIndicator {
        objectName: "submitBusy"
        anchors.centerIn: parent
        diameter: 22
        visible: button.busy
    }

    contentItem: Text {
        text: button.text
        font: button.font
        color: button.foregroundColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        opacity: button.busy ? 0 : 1
    }
}
