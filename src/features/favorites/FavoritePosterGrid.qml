import Telvora
import QtQuick

// Favorite movies or series as a poster grid. Enter opens the item, Delete removes it; the mouse
// finds a remove button on the poster it hovers. Up from the first row leaves the grid.
FocusScope {
    id: page

    // The favorites of one kind, as maps of their roles, in the favorites' order.
    property var refs: []
    property string emptyTitle: ""
    readonly property alias grid: grid

    signal openRequested(var ref)
    signal removeRequested(var ref, int index)
    // Up from the first row.
    signal upRequested()

    // Focus on the card at `index` (clamped); false when the grid is empty.
    function focusAt(index) {
        if (page.refs.length === 0)
            return false
        grid.currentIndex = Math.max(0, Math.min(index, page.refs.length - 1))
        grid.forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    function focusCurrent() {
        return focusAt(grid.currentIndex)
    }

    Loader {
        anchors.fill: parent
        active: page.refs.length === 0
        sourceComponent: EmptyState {
            objectName: "noFavorites"
            iconName: "favorites"
            title: page.emptyTitle
        }
    }

    ResponsivePosterGrid {
        id: grid
        objectName: "favoriteGrid"
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        visible: page.refs.length > 0
        focus: true
        model: page.refs.length
        cellRatio: 0.62

        Keys.onUpPressed: (event) => {
            if (grid.currentIndex >= grid.columns) {
                event.accepted = false
                return
            }
            event.accepted = true
            page.upRequested()
        }

        delegate: FocusScope {
            id: cell

            required property int index
            readonly property var ref: page.refs[index] || ({})
            readonly property alias card: card

            function remove() {
                page.removeRequested(cell.ref, cell.index)
            }

            width: grid.cellWidth
            height: grid.cellHeight
            z: activeFocus ? 2 : 0
            focus: index === grid.currentIndex

            onActiveFocusChanged: {
                if (activeFocus && grid.currentIndex !== index)
                    grid.currentIndex = index
            }

            HoverHandler {
                id: hover
            }

            PosterCard {
                id: card
                objectName: "favoriteCard"
                x: grid.columnSpacing / 2
                width: grid.cardWidth
                height: grid.cardHeight
                focus: true
                title: cell.ref.name || ""
                imageUrl: cell.ref.imageUrl || ""
                rating: cell.ref.rating
                placeholderIcon: "movies"
                tapCallback: function () { page.openRequested(cell.ref) }
                infoActivates: true
                Keys.onDeletePressed: cell.remove()
                // The grid would wrap to the next row; the last column stops instead.
                Keys.onRightPressed: (event) => {
                    event.accepted = cell.index % grid.columns === grid.columns - 1 || cell.index === grid.count - 1
                }
            }

            // Over the poster's top-left corner (the rating sits top right), above the card so
            // that its click is its own. The keyboard uses Delete, so the button takes no focus;
            // it shows on the focused card as a cue.
            Rectangle {
                x: card.x + 10
                y: 10
                width: 36
                height: 36
                radius: 18
                color: Qt.rgba(0, 0, 0, 0.7)
                visible: hover.hovered || card.activeFocus
                z: 3

                AppIconButton {
                    objectName: "removeFavoriteButton"
                    anchors.fill: parent
                    diameter: 36
                    iconName: "delete"
                    iconSize: 18
                    focusPolicy: Qt.NoFocus
                    activeFocusOnTab: false
                    toolTipText: "Remove from Favorites"
                    onClicked: cell.remove()
                }
            }
        }
    }
}
