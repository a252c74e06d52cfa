import Telvora
import QtQuick

// A vertically scrolling grid of cards with a fixed width-to-height ratio per cell, 20 pixels
// between rows and 14 between columns. The column count follows the form factor only, never the
// window width: 6 on a desktop, 4 on a television.
//   ResponsivePosterGrid {
//       model: sorted            // or a count
//       cellRatio: 0.62
//       cardDelegate: PosterCard { title: model.name; ... }   // `index` and `model` are in scope
//   }
// Big grids give `delegate` instead: a cell of `cellWidth` x `cellHeight` with required
// properties for the roles, holding its card at `columnSpacing / 2`, `cardWidth` x `cardHeight`.
// Qt 6.4's GridView ignores reuseItems and makes a cell for every item scrolled into view, so
// cells are kept cheap to make; where Qt reuses them, a cell resets what belongs to its previous
// item.
GridView {
    id: grid

    // Width to height of one card: 0.62 for posters, 0.85 for channel logos.
    property real cellRatio: 0.62
    // The card for one index; it is sized to the cell by the grid.
    property Component cardDelegate: null
    property bool tv: App.isTv
    readonly property string formFactor: tv ? "tv" : "desktop"
    readonly property int columns: columnsFor(formFactor)
    readonly property real rowSpacing: 20
    readonly property real columnSpacing: 14
    // Room for the enlarged focused card and its glow at the edges.
    property real edgeMargin: 16

    readonly property real cardWidth: Math.max(0, Math.floor(width / columns) - columnSpacing)
    readonly property real cardHeight: cellRatio > 0 ? cardWidth / cellRatio : 0

    function columnsFor(factor) {
        switch (factor) {
        case "phone": return 4
        case "tablet": return 5
        case "tv": return 4
        default: return 6
        }
    }

    // Each cell is the card with half the column spacing on either side, and the row spacing
    // below it.
    cellWidth: Math.floor(width / columns)
    cellHeight: cardHeight + rowSpacing
    topMargin: edgeMargin
    bottomMargin: edgeMargin
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    keyNavigationEnabled: true
    activeFocusOnTab: true
    cacheBuffer: Math.max(0, cellHeight * 2)
    highlightFollowsCurrentItem: false
    currentIndex: 0
    reuseItems: true

    // The role that names an item (a record model's "streamId"). With it, a reset of the model
    // keeps the current item, at the same place on screen, when the new list still has it: a
    // list fetched again in the background replaces the one shown without moving the user.
    property string keyRole: ""
    // Asked before each reset when set: false lets the reset start over (a new order).
    property var keepCurrentWhen: null
    property var _kept: null

    function _rowTop(row) {
        return Math.floor(row / columns) * cellHeight + originY
    }

    // Puts the kept item back as the current one, at its place on screen.
    function _restore(kept) {
        if (!model || model.rowWith === undefined)
            return
        const row = model.rowWith(keyRole, kept.key, kept.row)
        if (row < 0)
            return
        // The view's own pending reset first, which would put back the index it had.
        forceLayout()
        currentIndex = row
        forceLayout()
        const top = originY - topMargin
        const bottom = Math.max(top, originY + contentHeight + bottomMargin - height)
        contentY = Math.min(bottom, Math.max(top, _rowTop(row) - kept.offset))
    }

    // Keys move the current cell; the grid keeps it in sight.
    onCurrentIndexChanged: positionViewAtIndex(currentIndex, GridView.Contain)

    // Notes the current item, to be kept across the coming reset. A model whose rows follow
    // another one's (a sorted view of a list) is told too late, once that list has changed:
    // whoever holds it calls this when the list is about to change. An item already noted, and
    // not yet put back, stays.
    function keepCurrent() {
        if (grid._kept || keyRole === "" || !model || model.get === undefined)
            return
        const row = grid.currentIndex
        const wanted = !grid.keepCurrentWhen || grid.keepCurrentWhen()
        grid._kept = wanted && row >= 0 && row < grid.count
            ? { key: grid.model.get(row)[grid.keyRole], row: row, offset: grid._rowTop(row) - grid.contentY }
            : null
    }

    // An item kept across a reset is waiting to be put back.
    readonly property bool keeping: _kept !== null

    // Puts the kept item back once the view has taken the reset in. A model left empty while it
    // sorts a list fetched again on a worker keeps it until the new order comes.
    function _takeBack() {
        const kept = grid._kept
        if (!kept || (model && model.count === 0 && model.sorting === true))
            return
        grid._kept = null
        grid._restore(kept)
    }

    Connections {
        target: grid.keyRole !== "" && grid.model && grid.model.rowWith !== undefined ? grid.model : null
        function onModelAboutToBeReset() { grid.keepCurrent() }
        function onModelReset() {
            if (!grid._kept || grid._kept.key === undefined) {
                grid._kept = null
                return
            }
            // The view takes the reset in later (and goes back to the top): put the item back
            // after it, before the next frame.
            Qt.callLater(grid._takeBack)
        }
    }

    delegate: FocusScope {
        id: cell

        required property int index
        required property var model

        readonly property Item card: loader.item

        width: grid.cellWidth
        height: grid.cellHeight
        z: activeFocus ? 2 : 0
        focus: GridView.isCurrentItem

        onActiveFocusChanged: {
            if (activeFocus && grid.currentIndex !== index)
                grid.currentIndex = index
        }

        Loader {
            id: loader
            // The loader is the context object of the card: the card reads `index` and `model`.
            property int index: cell.index
            property var model: cell.model
            x: grid.columnSpacing / 2
            width: grid.cardWidth
            height: grid.cardHeight
            focus: true
            sourceComponent: grid.cardDelegate
            onLoaded: item.focus = true
        }
    }
}
