import Telvora
import QtQuick
import QtQuick.Controls.Basic

// A thin linear progress indicator in the accent colour.
ProgressBar {
    id: control

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 4
        radius: 2
        color: AppTheme.raisedSurface
    }

    contentItem: Item {
        implicitWidth: 200
        implicitHeight: 4

        Rectangle {
            width: control.indeterminate ? parent.width * 0.3 : control.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: AppTheme.accent

            XAnimator on x {
                running: control.indeterminate && control.visible
                from: -control.width * 0.3
                to: control.width
                duration: 1200
                loops: Animation.Infinite
            }
        }
    }
}
