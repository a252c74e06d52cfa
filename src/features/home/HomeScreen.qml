import Telvora
import QtQuick

// Home: the account and the time, a notice while the catalogue shown could not be refreshed,
// the three sections as large tiles, what the user was watching, and the newest movies and
// series. Everything is derived from watched state, so a
// new progress entry, an account switch or a finished sync shows at once. Up and Down move
// between the header, the tiles and the rows; the page scrolls to keep focus in view.
FocusScope {
    id: screen

    objectName: "homeScreen"

    readonly property bool signedIn: ActiveSourceState.signedIn
    readonly property var profile: ActiveSourceState.profile
    // Without the categories parental control hides; recomputed when those change too.
    readonly property var newestMovies: {
        movies.count // recompute on every new list
        return BrowseActions.newestRows(movies.model, 16, ParentalControlState.hiddenCategoryIds)
    }
    readonly property var newestSeries: {
        series.count
        return BrowseActions.newestRows(series.model, 16, ParentalControlState.hiddenCategoryIds)
    }
    readonly property bool liveLoaded: channels.hasValue && !channels.loading && !channels.hasError
    readonly property bool moviesLoaded: movies.hasValue && !movies.loading && !movies.hasError
    readonly property bool seriesLoaded: series.hasValue && !series.loading && !series.hasError
    // Top to bottom, the parts that take focus and are shown.
    readonly property var focusRows: [header.buttons, tiles, continueRow, moviesSection, seriesSection]
    readonly property alias continueWatchingRow: continueRow
    readonly property Item moviesRow: moviesSection.row
    readonly property Item seriesRow: seriesSection.row
    readonly property alias page: page

    function play(entryRow) {
        if (!screen.signedIn)
            return false
        return PlayerLauncher.openPlayer(BrowseActions.resumeRequest(ContinueWatchingState.model.get(entryRow)))
    }

    function sync() {
        BrowseActions.syncActiveSourceContent()
        TransientMessages.show("Syncing Live TV, Movies, and Series…", 4000)
    }

    // The shell's sidebar hands focus here: the first tile.
    function takeFocusFromShell() {
        return tiles.focusCurrent()
    }

    function _rowOf(item) {
        for (let i = 0; i < screen.focusRows.length; ++i) {
            const row = screen.focusRows[i]
            for (let p = item; p; p = p.parent) {
                if (p === row)
                    return i
            }
        }
        return -1
    }

    function _focusRow(row) {
        const target = screen.focusRows[row]
        if (!target.visible)
            return false
        return target.focusCurrent()
    }

    // Up or Down from the focused part to the next shown one.
    function moveVertically(step) {
        const from = _rowOf(screen.Window.activeFocusItem)
        if (from < 0)
            return false
        for (let i = from + step; i >= 0 && i < screen.focusRows.length; i += step) {
            if (_focusRow(i))
                return true
        }
        return false
    }

    // Keeps the focused item in view, with a margin for its glow.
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
        const top = item.mapToItem(page.contentItem, 0, 0).y - 24
        const bottom = top + item.height + 48
        if (top < page.contentY)
            page.contentY = Math.max(0, top)
        else if (bottom > page.contentY + page.height)
            page.contentY = Math.min(Math.max(0, page.contentHeight - page.height), bottom - page.height)
    }

    Keys.onUpPressed: (event) => { event.accepted = screen.moveVertically(-1) }
    Keys.onDownPressed: (event) => { event.accepted = screen.moveVertically(1) }

    Connections {
        target: screen.Window.window
        function onActiveFocusItemChanged() {
            screen.ensureVisible(screen.Window.activeFocusItem)
        }
    }

    LiveChannelsState { id: channels }
    VodItemsState { id: movies }
    SeriesItemsState { id: series }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    Flickable {
        id: page
        objectName: "homePage"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height
        // Scrolls even when the content is short.
        boundsBehavior: Flickable.DragAndOvershootBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true

        Behavior on contentY {
            enabled: !page.moving
            NumberAnimation { duration: 160; easing.type: Easing.OutCubic }
        }

        Column {
            id: column
            width: page.width
            spacing: 28
            topPadding: 24

            HomeHeader {
                id: header
                x: 24
                width: parent.width - 48
                signedIn: screen.signedIn
                profile: screen.profile
                onSyncClicked: screen.sync()
                onSignOutClicked: {
                    signOutDialog.returnFocusTo = header.signOutButton
                    signOutDialog.open()
                }
            }

            HomeCatalogueNotice {
                x: 24
                width: parent.width - 48
                text: screen.signedIn ? CatalogueRefreshState.notice : ""
            }

            HomeQuickAccessTiles {
                id: tiles
                x: 24
                width: parent.width - 48
                liveState: channels
                moviesState: movies
                seriesState: series
                liveLoaded: screen.liveLoaded
                moviesLoaded: screen.moviesLoaded
                seriesLoaded: screen.seriesLoaded
                newestMovies: screen.newestMovies
                newestSeries: screen.newestSeries
            }

            HomeContinueWatchingRow {
                id: continueRow
                width: parent.width
                visible: ContinueWatchingState.count > 0
                signedIn: screen.signedIn
                onPlayRequested: (index) => screen.play(index)
                onClearRequested: (returnFocusTo) => {
                    clearDialog.returnFocusTo = returnFocusTo
                    clearDialog.open()
                }
            }

            HomeNewestSection {
                id: moviesSection
                objectName: "moviesSection"
                title: "Recently Added Movies"
                listState: movies
                rows: screen.newestMovies
                imageRole: "posterUrl"
                detailsRoute: "/vod-details"
            }

            HomeNewestSection {
                id: seriesSection
                objectName: "seriesSection"
                title: "Recently Added Series"
                listState: series
                rows: screen.newestSeries
                imageRole: "coverUrl"
                detailsRoute: "/series-details"
            }

            EmptyState {
                objectName: "notSignedIn"
                visible: !screen.signedIn
                width: parent.width
                height: visible ? Math.max(implicitHeight, page.height - y) : 0
                iconName: "tvOff"
                title: "Not signed in"
                message: "Sign in from the login screen to start browsing."
            }

            Item {
                width: 1
                height: 32
            }
        }
    }

    ConfirmDialog {
        id: clearDialog
        objectName: "clearHistoryDialog"
        title: "Remove history?"
        message: "This clears all Continue Watching progress. This can't be undone."
        confirmText: "Remove"
        onConfirmed: {
            ContinueWatchingState.clear()
            if (!continueRow.visible)
                tiles.focusCurrent()
        }
    }

    ConfirmDialog {
        id: signOutDialog
        objectName: "signOutDialog"
        title: "Sign out?"
        message: "This signs you out of the app. Your saved account stays on this device — sign back in from the login screen."
        confirmText: "Sign out"
        onConfirmed: ActiveSourceState.requestSignOut()
    }
}
