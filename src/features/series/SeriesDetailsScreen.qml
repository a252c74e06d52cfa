import Telvora
import QtQuick
import QtQuick.Controls as Controls

// One series: backdrop, name, facts, the favorite button, plot and cast, the season chips and
// the episodes of the chosen season, each with its own progress that follows the player's
// saves. Choosing an episode plays it (asking first when it was left part-way) with the whole
// season, so the player can go on to the next episode. Focus starts on the chosen season.
FocusScope {
    id: screen

    objectName: "seriesDetailsScreen"

    // The series as the list gave it (the route's record).
    property var item: ({})
    // The season the user chose; undefined until then. Lives as long as the screen.
    property var chosenSeason: undefined

    // Until the first answer, whether it holds details or an error.
    readonly property bool waiting: !details.hasValue && !details.hasError
    readonly property bool failed: !details.loading && details.hasError
    readonly property var info: details.hasValue && details.value.series ? details.value : ({})
    readonly property var series: info.series || screen.item
    readonly property var seasons: info.seasons || []
    readonly property bool noEpisodes: details.hasValue && !screen.failed && !!details.value.series && seasons.length === 0
    readonly property int chosenNumber: chosenSeason !== undefined ? chosenSeason
                                                                    : (seasons.length > 0 ? seasons[0].number : 0)
    // The first season with the chosen number, else the first season.
    readonly property var seasonShown: {
        for (let i = 0; i < seasons.length; ++i) {
            if (seasons[i].number === chosenNumber)
                return seasons[i]
        }
        return seasons.length > 0 ? seasons[0] : null
    }
    readonly property var episodes: seasonShown ? seasonShown.episodes : []
    readonly property string imageUrl: series.backdropUrl || screen.item.backdropUrl || series.coverUrl || screen.item.coverUrl || ""
    readonly property alias page: page
    readonly property alias detailsState: details
    readonly property alias resumeDialog: resumeDialog
    readonly property alias seasonSelector: selector
    readonly property alias episodeRepeater: episodeRepeater
    property int _pendingRow: -1

    function progressKeyOf(episode) {
        return SeriesActions.progressKey(screen.series.seriesId || "", episode.id || "")
    }

    // Plays the episode at `row` of the season shown, asking first when it was left part-way.
    function playEpisode(row) {
        if (!ActiveSourceState.signedIn || !screen.seasonShown || row < 0 || row >= screen.episodes.length)
            return
        const entry = ContinueWatchingState.progressForKey(progressKeyOf(screen.episodes[row]))
        const position = entry.positionSeconds || 0
        if (position < 1) {
            start(row, 0)
            return
        }
        screen._pendingRow = row
        resumeDialog.returnFocusTo = episodeRepeater.itemAt(row)
        resumeDialog.positionSeconds = position
        resumeDialog.open()
    }

    // Popped (or popping) off the router's stack.
    readonly property bool _left: screen.Controls.StackView.status === Controls.StackView.Deactivating
                                  || (screen.Controls.StackView.view !== null
                                      && screen.Controls.StackView.status === Controls.StackView.Inactive)

    // Focus starts on the chosen season; without episodes on the empty state's Back.
    function focusFirst() {
        // A screen being left (a late answer during Back) leaves focus to the one shown.
        if (screen.waiting || screen._left)
            return
        if (screen.failed) {
            seriesError.retryButton.forceActiveFocus(Qt.TabFocusReason)
        } else if (screen.noEpisodes) {
            if (noEpisodesLoader.item)
                noEpisodesLoader.item.backButton.forceActiveFocus(Qt.TabFocusReason)
        } else if (screen.seasons.length > 0) {
            selector.focusChosen()
        } else {
            favoriteButton.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    // Back from the player: focus goes back to the episode that opened it.
    property int _returnRow: -1
    Connections {
        target: Router
        enabled: screen._returnRow >= 0
        function onNavigated() {
            if (Router.location.indexOf("/player/") !== 0)
                Qt.callLater(screen._focusAfterPlayer)
        }
    }

    function _focusAfterPlayer() {
        const row = screen._returnRow
        if (row < 0)
            return
        screen._returnRow = -1
        const tile = episodeRepeater.itemAt(row)
        if (tile && tile.visible)
            tile.forceActiveFocus(Qt.TabFocusReason)
        else
            screen.focusFirst()
    }

    onWaitingChanged: {
        if (!waiting)
            Qt.callLater(screen.focusFirst)
    }
    Component.onCompleted: {
        if (!waiting)
            Qt.callLater(screen.focusFirst)
    }

    // "Try again" takes focus, and hands it on as it hides while the details load again.
    onFailedChanged: {
        if (!waiting)
            Qt.callLater(screen.focusFirst)
    }

    function findErrorRetry() {
        return seriesError.visible ? seriesError.retryButton : null
    }

    function start(row, startSeconds) {
        const request = SeriesActions.episodeRequest(screen.series, screen.seasonShown, row, startSeconds)
        if (!request)
            return
        screen._returnRow = row
        PlayerLauncher.openPlayer(request)
    }

    SeriesDetailsState {
        id: details
        item: screen.item
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    AppBusyIndicator {
        objectName: "detailsBusy"
        anchors.centerIn: parent
        visible: screen.waiting
    }

    Loader {
        id: noEpisodesLoader
        anchors.fill: parent
        active: screen.noEpisodes
        onLoaded: Qt.callLater(screen.focusFirst)
        sourceComponent: EmptyState {
            readonly property alias backButton: emptyBack

            objectName: "noEpisodes"
            iconName: "series"
            title: "No episodes available"

            // The page has no header here, so this is the way back for a remote.
            AppButton {
                id: emptyBack
                objectName: "noEpisodesBackButton"
                variant: "outlined"
                text: "Back"
                onClicked: Router.pop()
            }
        }
    }

    DetailsPage {
        id: page
        anchors.fill: parent
        visible: !screen.waiting && !screen.noEpisodes
        focus: true
        title: screen.series.name || ""
        imageUrl: screen.imageUrl

        Text {
            objectName: "detailsTitle"
            width: parent.width
            text: screen.series.name || ""
            font: AppTextStyles.build(800, 34)
            color: AppTheme.text
            wrapMode: Text.Wrap
        }

        Flow {
            objectName: "factsRow"
            width: parent.width
            spacing: 18
            visible: (screen.series.rating || 0) > 0 || !!screen.series.genre || !!screen.series.releaseDate

            MetaChip {
                id: ratingChip
                visible: (screen.series.rating || 0) > 0
                iconName: "star"
                iconColor: AppTheme.warning
                text: visible ? Number(screen.series.rating).toFixed(1) : ""
            }
            MetaChip {
                id: genreChip
                visible: text.length > 0
                iconName: "category"
                text: screen.series.genre || ""
            }
            MetaChip {
                id: dateChip
                visible: text.length > 0
                iconName: "calendar"
                text: screen.series.releaseDate || ""
            }
        }

        FavoriteButton {
            id: favoriteButton
            favoriteRef: SeriesActions.favoriteRef(screen.item)
        }

        ErrorState {
            id: seriesError
            objectName: "detailsError"
            visible: screen.failed
            width: parent.width
            height: visible ? implicitHeight + 24 : 0
            message: details.error
            retryCallback: function () { details.invalidate() }
            backCallback: function () { Router.pop() }
        }

        Text {
            objectName: "seriesPlot"
            width: parent.width
            visible: text.length > 0
            text: screen.series.plot || ""
            font: AppTextStyles.bodyLarge
            color: AppTheme.secondaryText
            wrapMode: Text.Wrap
            lineHeight: 1.25
        }

        DetailsSection {
            objectName: "castSection"
            width: parent.width
            title: "Cast"
            text: screen.info.cast || ""
        }

        SeasonSelector {
            id: selector
            width: parent.width
            visible: screen.seasons.length > 0
            seasons: screen.seasons
            chosenNumber: screen.chosenNumber
            onSeasonChosen: (number) => screen.chosenSeason = number
        }

        Column {
            objectName: "episodeList"
            width: parent.width
            spacing: 12

            Repeater {
                id: episodeRepeater
                model: screen.episodes

                EpisodeTile {
                    required property int index
                    required property var modelData

                    width: parent ? parent.width : 0
                    episode: modelData
                    // Follows every save of the player.
                    progress: {
                        ContinueWatchingState.count
                        const entry = ContinueWatchingState.progressForKey(screen.progressKeyOf(modelData))
                        return entry.progress || 0
                    }
                    tapCallback: function () { screen.playEpisode(index) }
                }
            }
        }
    }

    ResumeDialog {
        id: resumeDialog
        onResumeChosen: screen.start(screen._pendingRow, resumeDialog.positionSeconds)
        onStartOverChosen: screen.start(screen._pendingRow, 0)
    }
}
