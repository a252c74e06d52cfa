import Telvora
import QtQuick

// The on-screen box of a channel number being typed ("12_"), or any short line a remote key
// leaves over the picture (the volume, the chosen track), at the top right.
Rectangle {
    id: box

    property string text: ""

    objectName: "channelNumberBox"
    anchors.top: parent ? parent.top : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.topMargin: 28
    anchors.rightMargin: 32
    visible: text.length > 0
    width: label.implicitWidth + 36
    height: label.implicitHeight + 16
    radius: 10
    color: Qt.rgba(0, 0, 0, 0.72)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.18)
    z: 50

    Text {
        id: label
        objectName: "channelNumberText"
        anchors.centerIn: parent
        text: box.text
        color: "white"
        font: AppTextStyles.build(700, 28)
    }
}
