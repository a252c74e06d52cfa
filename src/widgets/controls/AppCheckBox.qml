import Telvora
import QtQuick
import QtQuick.Controls.Basic

// A check box in the theme: an accent box with a check mark when ticked, an outline when not,
// an accent ring and a highlight behind the row while it has keyboard focus. Enter and Return
// toggle it as Space does.
CheckBox {
    id: control

    font: AppTextStyles.bodyLarge
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    spacing: 12
    padding: 8

    Keys.onPressed: (event) => {
        if (!ActivateKeys.isActivateKeyWithoutSpace(event.key))
            return
        event.accepted = true
        if (!event.isAutoRepeat && control.enabled) {
            control.toggle()
            control.toggled()
        }
    }

    HoverHandler {
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    background: Rectangle {
        radius: 8
        color: control.activeFocus ? AppTheme.highlight : (control.hovered ? Qt.rgba(1, 1, 1, 0.04) : "transparent")
        border.width: control.activeFocus ? 2 : 0
        border.color: AppTheme.accent
    }

    indicator: Rectangle {
        implicitWidth: 22
        implicitHeight: 22
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 5
        color: control.checked ? AppTheme.accent : "transparent"
        border.width: control.checked ? 0 : 2
        border.color: control.enabled ? AppTheme.secondaryText : AppTheme.mutedText

        AppIcon {
            anchors.centerIn: parent
            visible: control.checked
            name: "check"
            size: 18
            strokeWidth: 2.6
            color: AppTheme.background
        }

        Behavior on color { ColorAnimation { duration: 120 } }
    }

    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: control.enabled ? AppTheme.text : AppTheme.mutedText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
