import Telvora
import QtQuick

// Home: the account and the time, the three sections as large tiles, what the user was
// watching, and the newest movies and series. Everything is derived from watched state, so a
// new progress entry, an account switch or a finished sync shows at once. Up and Down move
// between the header, the tiles and the rows; the page scrolls to keep focus in view.
FocusScope {
    id: screen

    objectName: "homeScreen"

    readonly property bool signedIn: ActiveSourceState.signedIn
    readonly property var profile: ActiveSourceState.profile
    readonly property var newestMovies: {
        movies.count // recompute on every new list
        return BrowseActions.newestRows(movies.model, 16)
    }
    readonly property var newestSeries: {
        series.count
        return BrowseActions.newestRows(series.model, 16)
    }
    readonly property bool liveLoaded: channels.hasValue && !channels.loading && !channels.hasError
    readonly property bool moviesLoaded: movies.hasValue && !movies.loading && !movies.hasError
    readonly property bool seriesLoaded: series.hasValue && !series.loading && !series.hasError
    // Top to bottom, the parts that take focus and are shown.
    readonly property var focusRows: [headerButtons, tiles, continueRow, moviesSection, seriesSection]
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
        liveTile.forceActiveFocus(Qt.TabFocusReason)
        return true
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

            // --- header -----------------------------------------------------------------------
            Item {
                id: header
                x: 24
                width: parent.width - 48
                height: 56

                AppLogo {
                    id: logo
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    variant: "mark"
                    logoHeight: 34
                }

                Column {
                    anchors.left: logo.right
                    anchors.leftMargin: 14
                    anchors.right: clock.left
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2

                    Text {
                        objectName: "accountName"
                        width: parent.width
                        text: screen.signedIn ? (screen.profile.name || "") : "Telvora"
                        font: AppTextStyles.build(700, 20)
                        color: AppTheme.text
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }

                    AccountInfoLine {
                        width: parent.width
                        profile: screen.signedIn ? screen.profile : ({})
                    }
                }

                LiveClock {
                    id: clock
                    anchors.right: headerButtons.left
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                }

                Row {
                    id: headerButtons
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6

                    function focusCurrent() {
                        settingsButton.forceActiveFocus(Qt.TabFocusReason)
                        return true
                    }

                    AppIconButton {
                        id: syncButton
                        objectName: "syncButton"
                        visible: screen.signedIn
                        iconName: "sync"
                        toolTipText: "Sync Live TV/Movies/Series"
                        KeyNavigation.right: searchButton
                        onClicked: screen.sync()
                    }

                    AppIconButton {
                        id: searchButton
                        objectName: "searchButton"
                        iconName: "search"
                        toolTipText: "Search"
                        KeyNavigation.left: syncButton.visible ? syncButton : null
                        KeyNavigation.right: settingsButton
                        onClicked: Router.go("/search")
                    }

                    AppIconButton {
                        id: settingsButton
                        objectName: "settingsButton"
                        iconName: "settings"
                        toolTipText: "Settings"
                        KeyNavigation.left: searchButton
                        KeyNavigation.right: signOutButton.visible ? signOutButton : null
                        onClicked: Router.go("/settings")
                    }

                    AppIconButton {
                        id: signOutButton
                        objectName: "signOutButton"
                        visible: screen.signedIn
                        iconName: "logout"
                        toolTipText: "Sign out"
                        KeyNavigation.left: settingsButton
                        onClicked: {
                            signOutDialog.returnFocusTo = signOutButton
                            signOutDialog.open()
                        }
                    }
                }
            }

            // --- quick access tiles -----------------------------------------------------------
            Row {
                id: tiles
                x: 24
                width: parent.width - 48
                spacing: 18

                readonly property real tileWidth: (width - 2 * spacing) / 3

                function focusCurrent() {
                    liveTile.forceActiveFocus(Qt.TabFocusReason)
                    return true
                }

                QuickAccessTile {
                    id: liveTile
                    objectName: "liveTile"
                    width: tiles.tileWidth
                    height: 150
                    iconName: "live"
                    title: "Live TV"
                    subtitle: screen.liveLoaded ? TextFormats.pluralize(channels.count, "channel", "") : ""
                    imageUrl: {
                        channels.count
                        return screen.liveLoaded ? BrowseActions.firstChannelLogo(channels.model) : ""
                    }
                    gradientStart: "#0D47A1"
                    gradientEnd: "#1E88E5"
                    tapCallback: function () { Router.go("/live") }
                    KeyNavigation.right: moviesTile
                }

                QuickAccessTile {
                    id: moviesTile
                    objectName: "moviesTile"
                    width: tiles.tileWidth
                    height: 150
                    iconName: "movies"
                    title: "Movies"
                    subtitle: screen.moviesLoaded ? TextFormats.pluralize(movies.count, "movie", "") : ""
                    imageUrl: screen.moviesLoaded && screen.newestMovies.length > 0
                              ? (movies.model.get(screen.newestMovies[0]).posterUrl || "") : ""
                    gradientStart: "#1565C0"
                    gradientEnd: "#29B6F6"
                    tapCallback: function () { Router.go("/vod") }
                    KeyNavigation.left: liveTile
                    KeyNavigation.right: seriesTile
                }

                QuickAccessTile {
                    id: seriesTile
                    objectName: "seriesTile"
                    width: tiles.tileWidth
                    height: 150
                    iconName: "series"
                    title: "Series"
                    subtitle: screen.seriesLoaded ? TextFormats.pluralize(series.count, "series", "series") : ""
                    imageUrl: screen.seriesLoaded && screen.newestSeries.length > 0
                              ? (series.model.get(screen.newestSeries[0]).coverUrl || "") : ""
                    gradientStart: "#0277BD"
                    gradientEnd: "#4FC3F7"
                    tapCallback: function () { Router.go("/series") }
                    KeyNavigation.left: moviesTile
                }
            }

            // --- continue watching ------------------------------------------------------------
            HorizontalPosterRow {
                id: continueRow
                objectName: "continueWatchingRow"
                width: parent.width
                visible: ContinueWatchingState.count > 0
                title: "Continue Watching"
                model: ContinueWatchingState.model

                AppIconButton {
                    id: clearButton
                    objectName: "removeHistoryButton"
                    iconName: "deleteSweep"
                    toolTipText: "Remove history"
                    onClicked: {
                        clearDialog.returnFocusTo = continueRow.visible ? clearButton : null
                        clearDialog.open()
                    }
                }

                delegate: PosterCard {
                    required property int index
                    required property var model

                    objectName: "continueCard"
                    width: continueRow.itemWidth
                    height: ListView.view ? ListView.view.height - 32 : 198
                    title: model.title
                    imageUrl: model.imageUrl || ""
                    progress: model.progress
                    placeholderIcon: "play"
                    tapCallback: screen.signedIn ? function () { screen.play(index) } : null
                    focus: ListView.isCurrentItem
                }
            }

            // --- recently added ---------------------------------------------------------------
            NewestSection {
                id: moviesSection
                objectName: "moviesSection"
                title: "Recently Added Movies"
                listState: movies
                rows: screen.newestMovies
                imageRole: "posterUrl"
                detailsRoute: "/vod-details"
            }

            NewestSection {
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
                liveTile.forceActiveFocus(Qt.TabFocusReason)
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

    // A "Recently Added" row by the state of its list: placeholders while it loads, a retry line
    // when it failed, nothing when empty, else the row of the newest items.
    component NewestSection: Item {
        id: section

        property string title: ""
        // The list's watch element (VodItemsState or SeriesItemsState).
        property var listState: null
        // Rows of the list's model, newest first.
        property var rows: []
        property string imageRole: ""
        property string detailsRoute: ""
        readonly property bool failed: !!listState && !listState.loading && listState.hasError
        readonly property bool loading: !!listState && listState.loading
        readonly property bool shown: !!listState && !loading && !failed && rows.length > 0
        readonly property alias row: row

        function focusCurrent() {
            if (section.failed && placeholder.item) {
                placeholder.item.retryButton.forceActiveFocus(Qt.TabFocusReason)
                return true
            }
            return section.shown ? row.focusCurrent() : false
        }

        width: parent ? parent.width : 0
        visible: loading || failed || shown
        height: !visible ? 0 : shown ? row.implicitHeight : placeholder.height

        Loader {
            id: placeholder
            width: parent.width
            height: item ? item.implicitHeight : 0
            sourceComponent: section.loading ? loadingComponent : section.failed ? errorComponent : null
        }

        HorizontalPosterRow {
            id: row
            width: parent.width
            height: implicitHeight
            visible: section.shown
            title: section.title
            model: section.shown ? section.rows : []

            delegate: PosterCard {
                required property int index
                required property var modelData
                readonly property var item: section.listState.model.get(modelData)

                width: row.itemWidth
                height: ListView.view ? ListView.view.height - 32 : 198
                title: item.name || ""
                imageUrl: item[section.imageRole] || ""
                rating: item.rating
                placeholderIcon: "movies"
                tapCallback: function () { Router.push(section.detailsRoute, item) }
                focus: ListView.isCurrentItem
            }
        }

        Component {
            id: loadingComponent
            Item {
                implicitHeight: shimmer.height
                ShimmerPosterGrid {
                    id: shimmer
                    x: 24
                    width: Math.min(parent.width - 48, 3 * 132 + 2 * 14)
                    columnCount: 3
                    boxCount: 3
                    cellRatio: 0.62
                }
            }
        }

        Component {
            id: errorComponent
            SectionLoadError {
                retryCallback: function () { section.listState.invalidate() }
            }
        }
    }
}
