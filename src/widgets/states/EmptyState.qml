import Telvora
import QtQuick

// A centred message for an empty list: the icon, a bold title, an optional message and an
// optional action (any control given as the child of this item).
Item {
    id: state

    property string iconName: "info"
    property string title: ""
    property string message: ""
    default property alias action: actionSlot.data

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(state.width > 0 ? state.width - 48 : 420, 520)
        spacing: 12

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: state.iconName
            size: 56
            color: AppTheme.mutedText
        }

        Text {
            objectName: "emptyStateTitle"
            width: parent.width
            text: state.title
            font: AppTextStyles.build(700, 18)
            color: AppTheme.text
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        Text {
            objectName: "emptyStateMessage"
            width: parent.width
            visible: state.message.length > 0
            text: state.message
            font: AppTextStyles.build(400, 14)
            color: AppTheme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        Item {
            width: 1
            height: 4
            visible: actionSlot.children.length > 0
        }

        Item {
            id: actionSlot
            anchors.horizontalCenter: parent.horizontalCenter
            visible: children.length > 0
            width: childrenRect.width
            height: childrenRect.height
        }
    }
}
