import Telvora
import QtQuick
import QtQuick.Controls.Basic

// Thumb accent when on, muted when off; track primary at 50 % when on, raised surface when off.
// The activate keys flip it once (Space by the Switch itself).
Switch {
    id: control

    Keys.onPressed: (event) => {
        if (!ActivateKeys.isActivateKeyWithoutSpace(event.key))
            return
        event.accepted = true
        if (!event.isAutoRepeat && control.enabled) {
            if (control.checkable)
                control.toggle()
            control.toggled()
            control.clicked()
        }
    }

    font: AppTextStyles.bodyLarge
    hoverEnabled: true
    spacing: 12

    indicator: Rectangle {
        implicitWidth: 48
        implicitHeight: 28
        x: control.mirrored ? control.width - width - control.rightPadding : control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: control.checked ? Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.5)
                               : AppTheme.raisedSurface
        border.width: control.activeFocus ? 2 : 0
        border.color: AppTheme.accent

        Rectangle {
            width: 20
            height: 20
            radius: 10
            y: 4
            x: control.checked ? parent.width - width - 4 : 4
            color: control.checked ? AppTheme.accent : AppTheme.mutedText
            Behavior on x { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
        }
        Behavior on color { ColorAnimation { duration: 140 } }
    }

    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: control.enabled ? AppTheme.text : AppTheme.mutedText
        verticalAlignment: Text.AlignVCenter
    }
}
