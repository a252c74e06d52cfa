import Telvora
import QtQuick

// A row with a bold title at the start and an optional action (the child of this item) at the end.
Item {
    id: header

    property string title: ""
    default property alias action: actionSlot.data

    implicitWidth: titleText.implicitWidth + actionSlot.width + 16
    implicitHeight: Math.max(titleText.implicitHeight, actionSlot.height)

    Text {
        id: titleText
        anchors.left: parent.left
        anchors.right: actionSlot.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: header.title
        font: AppTextStyles.build(700, 18)
        color: AppTheme.text
        elide: Text.ElideRight
    }

    Item {
        id: actionSlot
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
}
