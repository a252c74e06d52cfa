import Telvora
import QtQuick
import QtQuick.Controls as Controls

// One movie: backdrop, name, facts, Play (or Resume at the saved position, after asking),
// Trailer, the favorite button, then plot, cast and director. Focus starts on Play, and comes
// back to it from the player. When the details fail to load the error shows with "Try again"
// (focused) and "Back", and the page stays usable from the list's own record: Play and the
// favorite still work.
FocusScope {
    id: screen

    objectName: "vodDetailsScreen"

    // The movie as the list gave it (the route's record).
    property var item: ({})

    // Until the first answer, whether it holds details or an error.
    readonly property bool waiting: !details.hasValue && !details.hasError
    readonly property bool failed: !details.loading && details.hasError
    readonly property var info: details.hasValue && details.value.item ? details.value : ({})
    // The details' refreshed record, else the list's.
    readonly property var movie: info.item || screen.item
    readonly property string progressKey: VodActions.progressKey(movie)
    // Follows every save, so coming back from the player shows the position it saved.
    readonly property var saved: {
        ContinueWatchingState.count
        return ContinueWatchingState.progressForKey(screen.progressKey)
    }
    readonly property int savedSeconds: saved.positionSeconds || 0
    readonly property string playLabel: savedSeconds >= 1 ? "Resume · " + TextFormats.duration(savedSeconds) : "Play"
    readonly property string trailer: info.youtubeTrailer || ""
    readonly property string imageUrl: info.backdropUrl || screen.item.posterUrl || ""
    readonly property alias page: page
    readonly property alias playButton: playButton
    readonly property alias resumeDialog: resumeDialog

    // The saved position as it stands now: start at once, or ask first.
    function handlePlayPressed() {
        const entry = ContinueWatchingState.progressForKey(screen.progressKey)
        const position = entry.positionSeconds || 0
        if (position < 1) {
            play(0)
            return
        }
        resumeDialog.positionSeconds = position
        resumeDialog.open()
    }

    function play(startSeconds) {
        const request = VodActions.movieRequest(screen.movie, startSeconds)
        if (!request)
            return
        screen._playerOpened = true
        PlayerLauncher.openPlayer(request)
    }

    // Popped (or popping) off the router's stack.
    readonly property bool _left: screen.Controls.StackView.status === Controls.StackView.Deactivating
                                  || (screen.Controls.StackView.view !== null
                                      && screen.Controls.StackView.status === Controls.StackView.Inactive)

    // Play when the details are there; "Try again" when they failed.
    function focusFirst() {
        // A screen being left (a late answer during Back) leaves focus to the one shown.
        if (screen._left)
            return
        if (screen.failed)
            detailsError.retryButton.forceActiveFocus(Qt.TabFocusReason)
        else
            focusPlay()
    }

    function focusPlay() {
        playButton.forceActiveFocus(Qt.TabFocusReason)
    }

    // Back from the player: focus goes back to the play button that opened it.
    property bool _playerOpened: false
    Connections {
        target: Router
        enabled: screen._playerOpened
        function onNavigated() {
            if (Router.location.indexOf("/player/") !== 0)
                Qt.callLater(screen._focusAfterPlayer)
        }
    }

    function _focusAfterPlayer() {
        if (!screen._playerOpened)
            return
        screen._playerOpened = false
        screen.focusFirst()
    }

    onWaitingChanged: {
        if (!waiting)
            Qt.callLater(screen.focusFirst)
    }
    // "Try again" hides while the details load again.
    onFailedChanged: {
        if (!waiting)
            Qt.callLater(screen.focusFirst)
    }
    Component.onCompleted: {
        if (!waiting)
            Qt.callLater(screen.focusFirst)
    }

    VodDetailsState {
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

    DetailsPage {
        id: page
        anchors.fill: parent
        visible: !screen.waiting
        focus: true
        title: screen.movie.name || ""
        imageUrl: screen.imageUrl

        Text {
            objectName: "detailsTitle"
            width: parent.width
            text: screen.movie.name || ""
            font: AppTextStyles.build(800, 34)
            color: AppTheme.text
            wrapMode: Text.Wrap
        }

        Flow {
            objectName: "factsRow"
            width: parent.width
            spacing: 18
            visible: (screen.movie.rating || 0) > 0 || !!screen.info.genre || !!screen.info.releaseDate || !!screen.info.duration

            MetaChip {
                id: ratingChip
                objectName: "ratingChip"
                visible: (screen.movie.rating || 0) > 0
                iconName: "star"
                iconColor: AppTheme.warning
                text: visible ? Number(screen.movie.rating).toFixed(1) : ""
            }
            MetaChip {
                id: genreChip
                objectName: "genreChip"
                visible: text.length > 0
                iconName: "category"
                text: screen.info.genre || ""
            }
            MetaChip {
                id: dateChip
                objectName: "releaseDateChip"
                visible: text.length > 0
                iconName: "calendar"
                text: screen.info.releaseDate || ""
            }
            MetaChip {
                id: durationChip
                objectName: "durationChip"
                visible: text.length > 0
                iconName: "clock"
                text: screen.info.duration || ""
            }
        }

        Flow {
            objectName: "buttonsRow"
            width: parent.width
            spacing: 12

            AppButton {
                id: playButton
                objectName: "playButton"
                text: screen.playLabel
                icon.source: AppIcons.url("play", AppTheme.textOnPrimary, 2)
                onClicked: screen.handlePlayPressed()
            }

            AppButton {
                id: trailerButton
                objectName: "trailerButton"
                visible: screen.trailer.length > 0
                variant: "outlined"
                text: "Trailer"
                icon.source: AppIcons.url("video", AppTheme.text, 2)
                onClicked: VodActions.openTrailer(screen.trailer)
            }

            FavoriteButton {
                favoriteRef: VodActions.favoriteRef(screen.item)
            }
        }

        ErrorState {
            id: detailsError
            objectName: "detailsError"
            visible: screen.failed
            width: parent.width
            height: visible ? implicitHeight + 24 : 0
            message: details.error
            retryCallback: function () { details.invalidate() }
            backCallback: function () { Router.pop() }
        }

        DetailsSection {
            objectName: "overviewSection"
            width: parent.width
            title: "Overview"
            text: screen.info.plot || ""
        }

        DetailsSection {
            objectName: "castSection"
            width: parent.width
            title: "Cast"
            text: screen.info.cast || ""
        }

        DetailsSection {
            objectName: "directorSection"
            width: parent.width
            title: "Director"
            text: screen.info.director || ""
        }
    }

    ResumeDialog {
        id: resumeDialog
        returnFocusTo: playButton
        onResumeChosen: screen.play(resumeDialog.positionSeconds)
        onStartOverChosen: screen.play(0)
    }
}
