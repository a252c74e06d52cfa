import Telvora
import QtQuick

// The posters of one category of movies or series in the chosen sort order, by the state of its
// list: placeholders while it loads (or while a new list is sorted), the error with "Try again",
// the empty state, else the grid. Sorting runs on a worker for big lists: another order of the
// same list keeps the previous one on screen until it is ready, and the same list fetched again
// keeps the grid and its focus while it is sorted, then the focused poster comes back in its
// place. Posters are decoded at the size they are shown. Enter on a card emits `chosen` with the
// item.
//   SortedPosterGrid {
//       listState: movies                   // VodItemsState or SeriesItemsState
//       sortOption: screen.sortOption
//       imageRole: "posterUrl"; placeholderIcon: "movies"; emptyTitle: "No movies in this category"
//       onChosen: (item) => Router.push("/vod-details", item)
//   }
FocusScope {
    id: posters

    property var listState: null
    property string sortOption: ContentSort.defaultOption
    property string imageRole: "posterUrl"
    // The role that names an item: a list fetched again keeps the focused poster by it.
    property string keyRole: imageRole === "coverUrl" ? "seriesId" : "streamId"
    property string placeholderIcon: "movies"
    property string emptyTitle: ""
    readonly property alias grid: grid
    readonly property alias sorted: sorted
    readonly property bool loading: !!listState && listState.loading
    readonly property bool failed: !!listState && !loading && listState.hasError
    readonly property bool empty: !!listState && !loading && !failed && listState.count === 0
    // The list on screen, fetched again, is being sorted on a worker: the grid stays (and keeps
    // focus) and takes the focused poster back once the new order is there.
    readonly property bool resorting: !!listState && !loading && !failed
                                      && ((sorted.sorting && _sameOrder()) || grid.keeping)
    readonly property bool shown: !!listState && !loading && !failed && (sorted.count > 0 || resorting)

    // Enter on a card: the item as a map of the list's roles.
    signal chosen(var item)
    // Left from the first column.
    signal leftRequested()
    // Escape or Back on a card.
    signal backRequested()

    function itemAt(row) {
        const source = sorted.sourceRow(row)
        return source >= 0 ? posters.listState.get(source) : null
    }

    function focusFirstCard() {
        if (grid.count === 0 || !grid.visible)
            return false
        if (grid.currentIndex < 0 || grid.currentIndex >= grid.count)
            grid.currentIndex = 0
        grid.forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    function toTop() {
        grid.currentIndex = 0
        grid.positionViewAtBeginning()
    }

    // The list and order of the last reset. A reset of another list or order starts at the top;
    // one of the same is that list fetched again, and the grid keeps the focused poster in place.
    property var _shownOrder: null

    function _order() {
        return [listState, listState ? listState.categoryId : undefined, sortOption]
    }

    function _sameOrder() {
        const now = _order()
        const last = _shownOrder
        return !!last && last[0] === now[0] && last[1] === now[1] && last[2] === now[2]
    }

    ContentSortModel {
        id: sorted
        source: posters.listState ? posters.listState.model : null
        sortOption: posters.sortOption
        onModelReset: {
            const same = posters._sameOrder()
            posters._shownOrder = posters._order()
            if (!same)
                Qt.callLater(posters.toTop)
        }
    }

    // The sorted rows name items of the list only until it changes: the focused poster is noted
    // before it does.
    Connections {
        target: posters.listState ? posters.listState.model : null
        function onModelAboutToBeReset() { grid.keepCurrent() }
    }

    Loader {
        anchors.fill: parent
        anchors.margins: 20
        active: posters.loading || (!posters.failed && !posters.empty && sorted.count === 0 && sorted.sorting)
        sourceComponent: ShimmerPosterGrid {
            columnCount: 4
            boxCount: 12
            cellRatio: 0.62
        }
    }

    Loader {
        anchors.fill: parent
        active: posters.failed
        focus: active
        sourceComponent: ErrorState {
            message: posters.listState.error
            retryCallback: function () { posters.listState.invalidate() }
        }
    }

    Loader {
        anchors.fill: parent
        active: posters.empty
        sourceComponent: EmptyState {
            iconName: posters.placeholderIcon
            title: posters.emptyTitle
        }
    }

    ResponsivePosterGrid {
        id: grid
        objectName: "posterGrid"
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        visible: posters.shown
        focus: visible
        model: sorted
        keyRole: posters.keyRole
        keepCurrentWhen: posters._sameOrder
        cellRatio: 0.62

        Keys.onPressed: (event) => {
            if (event.key !== Qt.Key_Escape && event.key !== Qt.Key_Back && event.key !== Qt.Key_Exit)
                return
            event.accepted = true
            if (!event.isAutoRepeat)
                posters.backRequested()
        }

        delegate: FocusScope {
            id: cell

            required property int index
            required property var model
            readonly property alias card: card

            width: grid.cellWidth
            height: grid.cellHeight
            z: activeFocus ? 2 : 0
            focus: index === grid.currentIndex

            // A remote's Info key: the focused poster's details, as Enter.
            Keys.onPressed: (event) => {
                if (event.key !== Qt.Key_Info)
                    return
                event.accepted = true
                if (!event.isAutoRepeat)
                    posters.chosen(posters.itemAt(cell.index))
            }

            onActiveFocusChanged: {
                if (activeFocus && grid.currentIndex !== index)
                    grid.currentIndex = index
            }

            PosterCard {
                id: card
                objectName: "posterCard"
                x: grid.columnSpacing / 2
                width: grid.cardWidth
                height: grid.cardHeight
                focus: true
                title: cell.model.name || ""
                imageUrl: cell.model[posters.imageRole] || ""
                rating: cell.model.rating
                placeholderIcon: posters.placeholderIcon
                tapCallback: function () { posters.chosen(posters.itemAt(cell.index)) }

                Keys.onLeftPressed: (event) => {
                    if (cell.index % grid.columns === 0) {
                        event.accepted = true
                        posters.leftRequested()
                    } else {
                        event.accepted = false
                    }
                }
                // The grid would wrap to the next row; the last column stops instead.
                Keys.onRightPressed: (event) => {
                    event.accepted = cell.index % grid.columns === grid.columns - 1 || cell.index === grid.count - 1
                }
            }
        }
    }
}
