import Telvora
import QtQuick
import QtQuick.Shapes

// The brand gradient, from the top-left to the bottom-right corner.
Item {
    id: backdrop

    Shape {
        anchors.fill: parent
        antialiasing: true

        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: backdrop.width; y2: backdrop.height
                GradientStop { position: 0.0; color: AppTheme.backdropStops[0] }
                GradientStop { position: 0.5; color: AppTheme.backdropStops[1] }
                GradientStop { position: 1.0; color: AppTheme.backdropStops[2] }
            }
            startX: 0; startY: 0
            PathLine { x: backdrop.width; y: 0 }
            PathLine { x: backdrop.width; y: backdrop.height }
            PathLine { x: 0; y: backdrop.height }
            PathLine { x: 0; y: 0 }
        }
    }
}
