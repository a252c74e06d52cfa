import Telvora
import QtQuick

// Loading placeholder for a list of rows: eight boxes, each 56 pixels high.
Column {
    id: tiles

    spacing: 10

    Repeater {
        model: 8

        ShimmerBox {
            width: tiles.width
            height: 56
        }
    }
}
