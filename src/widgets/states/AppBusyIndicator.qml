import Telvora
import QtQuick
import QtQuick.Controls.Basic

// An indeterminate progress circle in the accent colour.
BusyIndicator {
    id: control

    property real diameter: 36
    property real strokeWidth: Math.max(2, diameter / 10)
    property color color: AppTheme.accent

    implicitWidth: diameter
    implicitHeight: diameter
    padding: 0
    running: visible

    contentItem: Item {
        implicitWidth: control.diameter
        implicitHeight: control.diameter

        Canvas {
            id: arc
            anchors.fill: parent
            antialiasing: true
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.lineWidth = control.strokeWidth
                ctx.lineCap = "round"
                ctx.strokeStyle = control.color
                const r = (Math.min(width, height) - control.strokeWidth) / 2
                ctx.beginPath()
                ctx.arc(width / 2, height / 2, r, 0, Math.PI * 1.5)
                ctx.stroke()
            }
            Component.onCompleted: requestPaint()
        }

        RotationAnimator on rotation {
            target: arc
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: control.running
        }
    }
}
