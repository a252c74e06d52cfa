import Telvora
import QtQuick

// Loading placeholder for a poster or channel grid: boxes in the grid's cell ratio. It does not
// scroll and takes only the height it needs.
Grid {
    id: grid

    property int columnCount: 4
    property int boxCount: 12
    // Width to height of one cell.
    property real cellRatio: 0.62

    readonly property real boxWidth: columnCount > 0 ? (width - (columnCount - 1) * columnSpacing) / columnCount : 0

    columns: columnCount
    rowSpacing: 20
    columnSpacing: 14

    Repeater {
        model: grid.boxCount

        ShimmerBox {
            width: grid.boxWidth
            height: grid.cellRatio > 0 ? grid.boxWidth / grid.cellRatio : 0
        }
    }
}
