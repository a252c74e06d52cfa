import Telvora
import QtQuick

// Search over the whole catalogue by name. The field's text becomes the query in force only
// after a 200 ms pause in typing, so typing itself never waits for matching; results come in
// rows by kind (channels, movies, series). A channel plays at once, a movie or a series opens
// its details. Down from the field enters the rows, Up and Down move between rows, Left and
// Right within one; Escape in a row returns to the field.
FocusScope {
    id: screen

    objectName: "searchScreen"

    // The trimmed text in force; the rows follow it, never the field directly.
    property string query: ""
    // "idle" (nothing to search), "loading", "empty" (searched, nothing found) or "results".
    // Read a turn late: the loading flag and the results follow the same catalogue change one
    // after the other, and "No results" must never show between the two.
    property string bodyState: "idle"
    // True while a list cannot be searched yet: loading for the first time, being indexed, or
    // loading again after a sync or an account switch (it is searched as empty meanwhile, so
    // an empty result then says nothing yet).
    readonly property bool catalogueLoading: catalogLoading.value || channels.loading || movies.loading
                                             || series.loading
    readonly property alias typingPause: typingPause
    readonly property alias searchBar: bar
    readonly property alias liveRow: liveRow
    readonly property alias moviesRow: moviesRow
    readonly property alias seriesRow: seriesRow
    // Top to bottom, the rows that are shown.
    // The item that last had focus here (none once it is gone), for coming back to it.
    property Item _lastFocused: null
    readonly property var shownRows: [liveRow, moviesRow, seriesRow].filter(row => row.visible)

    // Every change of the field: the query follows once typing pauses.
    function _onChanged(text) {
        typingPause.pendingText = text
        typingPause.restart()
    }

    // A chosen result; nothing opens without an active source.
    function _onSelect(ref) {
        if (!ActiveSourceState.signedIn)
            return false
        return opener.open(ref)
    }

    function focusField() {
        bar.forceActiveFocus(Qt.OtherFocusReason)
        Qt.inputMethod.show()
    }

    // From a row (or the field, index -1) to the next shown row in `step`'s direction; above the
    // first row is the field.
    function moveVertically(from, step) {
        const rows = screen.shownRows
        const to = rows.indexOf(from) + step
        if (to < 0) {
            screen.focusField()
            return true
        }
        if (to >= rows.length)
            return false
        return rows[to].focusCurrent()
    }

    // Keeps the focused card in view, with room for its glow.
    function ensureVisible(item) {
        if (!item || !page.contentItem)
            return
        let inside = false
        for (let p = item; p; p = p.parent) {
            if (p === page.contentItem) {
                inside = true
                break
            }
        }
        if (!inside)
            return
        const top = item.mapToItem(page.contentItem, 0, 0).y - 48
        const bottom = top + item.height + 72
        if (top < page.contentY)
            page.contentY = Math.max(0, top)
        else if (bottom > page.contentY + page.height)
            page.contentY = Math.min(Math.max(0, page.contentHeight - page.height), bottom - page.height)
    }

    // Focus goes to the field once the screen is drawn, so a remote-control user can type at once.
    Component.onCompleted: Qt.callLater(screen.focusField)

    onVisibleChanged: {
        if (visible)
            Qt.callLater(screen._focusIfLost)
    }

    // Back from a page above (details, the player) or another section: focus returns to the
    // item that last had it here, else to the field.
    function _focusIfLost() {
        if (!screen.visible || screen.activeFocus)
            return
        const last = screen._lastFocused
        if (last && last.visible && screen._contains(last))
            last.forceActiveFocus(Qt.OtherFocusReason)
        if (!screen.activeFocus)
            screen.focusField()
    }

    function _contains(item) {
        for (let p = item; p; p = p.parent) {
            if (p === screen)
                return true
        }
        return false
    }

    Connections {
        target: screen.Window.window
        function onActiveFocusItemChanged() {
            const item = screen.Window.activeFocusItem
            if (item && screen._contains(item))
                screen._lastFocused = item
            screen.ensureVisible(item)
        }
    }

    Timer {
        id: typingPause
        property string pendingText: ""
        interval: 200
        onTriggered: screen.query = pendingText.trim()
    }

    SearchResultsState {
        id: results
        query: screen.query
    }

    // Keeps the three lists loaded while the screen is open, so a new query never reloads them.
    SearchCatalogLoadingState {
        id: catalogLoading
    }

    // The same three lists, for whether one is loading again while holding its previous value.
    LiveChannelsState { id: channels }
    VodItemsState { id: movies }
    SeriesItemsState { id: series }

    Binding {
        target: screen
        property: "bodyState"
        delayed: true
        value: screen.query.length === 0 ? "idle"
             : results.count > 0 ? "results"
             : screen.catalogueLoading ? "loading" : "empty"
    }

    MediaRefOpener {
        id: opener
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    Row {
        id: topBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 20
        anchors.leftMargin: App.isTv ? 32 : 16
        anchors.rightMargin: 32
        height: 48
        spacing: 12

        DesktopBackToHomeLeading {
            anchors.verticalCenter: parent.verticalCenter
        }

        AppSearchBar {
            id: bar
            objectName: "searchBar"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(topBar.width - x, 760)
            height: 44
            focus: true
            autofocus: true
            hint: "Search live TV, movies, series"
            onEdited: (text) => screen._onChanged(text)
            Keys.onDownPressed: (event) => { event.accepted = screen.moveVertically(null, 1) }
        }
    }

    Item {
        id: body
        anchors.top: topBar.bottom
        anchors.topMargin: 12
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right

        Loader {
            anchors.fill: parent
            active: screen.bodyState === "idle"
            sourceComponent: EmptyState {
                objectName: "searchIdle"
                iconName: "search"
                title: "Search everything"
                message: "Find live channels, movies, and series in one place."
            }
        }

        Loader {
            anchors.fill: parent
            anchors.margins: 24
            active: screen.bodyState === "loading"
            sourceComponent: ShimmerListTiles {
                objectName: "searchLoading"
            }
        }

        Loader {
            anchors.fill: parent
            active: screen.bodyState === "empty"
            sourceComponent: EmptyState {
                objectName: "searchNoResults"
                iconName: "searchOff"
                title: "No results"
            }
        }

        Flickable {
            id: page
            objectName: "searchResults"
            anchors.fill: parent
            visible: screen.bodyState === "results"
            contentWidth: width
            contentHeight: rows.height
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.VerticalFlick
            clip: true

            Behavior on contentY {
                enabled: !page.moving
                NumberAnimation { duration: 160; easing.type: Easing.OutCubic }
            }

            Column {
                id: rows
                width: page.width
                spacing: 20
                topPadding: 4
                bottomPadding: 24

                SearchResultRow {
                    id: liveRow
                    objectName: "liveResults"
                    title: "Live TV Channels"
                    model: results.liveModel
                    itemHeight: 190
                    onMoveRequested: (step) => screen.moveVertically(liveRow, step)
                    onBackRequested: screen.focusField()
                    delegate: ChannelPosterCard {
                        required property int index
                        required property var model

                        width: 132
                        height: liveRow.itemHeight
                        name: model.name
                        logoUrl: model.imageUrl
                        focus: ListView.isCurrentItem
                        tapCallback: function () { screen._onSelect(results.liveModel.get(index)) }
                    }
                }

                SearchResultRow {
                    id: moviesRow
                    objectName: "movieResults"
                    title: "Movies"
                    model: results.vodModel
                    onMoveRequested: (step) => screen.moveVertically(moviesRow, step)
                    onBackRequested: screen.focusField()
                    delegate: ResultPoster {
                        source: results.vodModel
                        height: moviesRow.itemHeight
                        choose: screen._onSelect
                    }
                }

                SearchResultRow {
                    id: seriesRow
                    objectName: "seriesResults"
                    title: "Series"
                    model: results.seriesModel
                    onMoveRequested: (step) => screen.moveVertically(seriesRow, step)
                    onBackRequested: screen.focusField()
                    delegate: ResultPoster {
                        source: results.seriesModel
                        height: seriesRow.itemHeight
                        choose: screen._onSelect
                    }
                }
            }
        }
    }

    // A movie or series result.
    component ResultPoster: PosterCard {
        required property int index
        required property var model
        // The row's model, and what choosing a result calls with its reference.
        property var source: null
        property var choose: null

        width: 132
        title: model.name
        imageUrl: model.imageUrl || ""
        rating: model.rating
        placeholderIcon: "movies"
        focus: ListView.isCurrentItem
        tapCallback: function () { choose(source.get(index)) }
        infoActivates: true
    }
}
