import Telvora
import QtQuick
import QtQuick.Controls.Basic

// A round icon button with a tooltip, for top bars.
AbstractButton {
    id: control

    property string iconName: "back"
    property string toolTipText: ""

    implicitWidth: 44
    implicitHeight: 44
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    Accessible.name: toolTipText

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) {
            event.accepted = true
            if (!event.isAutoRepeat)
                control.clicked()
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    background: Rectangle {
        radius: width / 2
        color: control.down ? Qt.rgba(1, 1, 1, 0.12)
                            : (control.hovered || control.visualFocus ? AppTheme.highlight : "transparent")
        border.width: control.visualFocus ? 2 : 0
        border.color: AppTheme.accent

        Behavior on color { ColorAnimation { duration: 140 } }
    }

    contentItem: Item {
        ShellIcon {
            anchors.centerIn: parent
            name: control.iconName
            size: 22
            color: AppTheme.text
        }
    }

    AppToolTip {
        text: control.toolTipText
        visible: control.toolTipText !== "" && (control.hovered || control.visualFocus)
    }
}
