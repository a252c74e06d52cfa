import Telvora
import QtQuick
import QtQuick.Controls.Basic

// A slider in the accent colour on a raised-surface track.
Slider {
    id: control

    hoverEnabled: true

    background: Rectangle {
        x: control.leftPadding
        y: control.topPadding + control.availableHeight / 2 - height / 2
        implicitWidth: 200
        implicitHeight: 4
        width: control.availableWidth
        height: implicitHeight
        radius: 2
        color: AppTheme.raisedSurface

        Rectangle {
            width: control.visualPosition * parent.width
            height: parent.height
            color: AppTheme.accent
            radius: 2
        }
    }

    handle: Rectangle {
        x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
        y: control.topPadding + control.availableHeight / 2 - height / 2
        implicitWidth: 18
        implicitHeight: 18
        radius: 9
        color: control.pressed ? Qt.lighter(AppTheme.accent, 1.2) : AppTheme.accent
        border.width: control.activeFocus || control.hovered ? 3 : 0
        border.color: Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.35)
    }
}
