import Telvora
import QtQuick
import QtQuick.Controls.Basic

// A round icon button with an optional tooltip. Keyboard focus shows an accent ring.
AbstractButton {
    id: control

    property string iconName: ""
    property real iconSize: 22
    property color iconColor: AppTheme.text
    property string toolTipText: ""
    property real diameter: 40

    implicitWidth: diameter
    implicitHeight: diameter
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: true
    Accessible.name: toolTipText

    // Enter and Return press the button too, not only Space.
    Keys.onPressed: (event) => {
        if (!ActivateKeys.isActivateKeyWithoutSpace(event.key))
            return
        event.accepted = true
        if (!event.isAutoRepeat && control.enabled)
            control.clicked()
    }

    HoverHandler {
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            name: control.iconName
            size: control.iconSize
            color: control.enabled ? control.iconColor : AppTheme.mutedText
        }
    }

    background: Rectangle {
        radius: width / 2
        color: control.down ? Qt.rgba(1, 1, 1, 0.14)
                            : (control.hovered || control.activeFocus ? Qt.rgba(1, 1, 1, 0.08) : "transparent")
        border.width: control.activeFocus ? 2 : 0
        border.color: AppTheme.accent

        Behavior on color { ColorAnimation { duration: 140 } }
    }

    AppToolTip {
        visible: control.toolTipText.length > 0 && (control.hovered || control.visualFocus)
        text: control.toolTipText
    }
}
