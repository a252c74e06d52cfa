import Telvora
import QtQuick

// After a sign-in or an account switch: loads the whole catalogue of the new source once,
// shows each catalogue's progress, and moves on to Home as soon as none of them is loading.
FocusScope {
    id: screen

    objectName: "mediaSyncScreen"

    readonly property bool anyLoading: live.loading || movies.loading || series.loading
    property bool _left: false

    // Clears the flag that brought the user here and goes Home (the rebuilt router lands
    // there too).
    function proceed() {
        if (screen._left)
            return
        screen._left = true
        JustSignedInState.value = false
        Router.go("/home")
    }

    // The row's Retry hides while its list loads again: focus moves on to "Skip for now".
    function retry(list) {
        list.invalidate()
        skip.forceActiveFocus()
    }

    // Runs once the current frame is on screen, so a finished or failed row is seen.
    function _scheduleAutomaticStep() {
        if (!screen.anyLoading && !screen._left)
            afterFrame.start()
    }

    onAnyLoadingChanged: _scheduleAutomaticStep()
    Component.onCompleted: Qt.callLater(screen._scheduleAutomaticStep)

    BrandBackdrop {
        anchors.fill: parent
    }

    FrameAnimation {
        id: afterFrame
        onTriggered: {
            stop()
            if (screen.visible && !screen.anyLoading)
                screen.proceed()
        }
    }

    // The three lists, whole.
    LiveChannelsState { id: live }
    VodItemsState { id: movies }
    SeriesItemsState { id: series }
    // Loaded while the screen is shown (a playlist account fills its cache with them), never shown.
    LiveCategoriesState {}
    VodCategoriesState {}
    SeriesCategoriesState {}

    Column {
        anchors.centerIn: parent
        width: Math.min(380, screen.width - 48)
        spacing: 14

        AppLogo {
            anchors.horizontalCenter: parent.horizontalCenter
            variant: "full"
            logoHeight: 140
        }

        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textStyle: "headlineSmall"
            text: "Updating media content"
        }

        Item { width: 1; height: 6 }

        MediaSyncScreenRow {
            objectName: "liveRow"
            width: parent.width
            title: "Live TV"
            noun: "channel"
            loading: live.loading
            failed: live.hasError
            count: live.hasValue ? live.count : -1
            progress: PlaylistDownloadState.text
            onRetryRequested: screen.retry(live)
        }

        MediaSyncScreenRow {
            objectName: "moviesRow"
            width: parent.width
            title: "Movies"
            noun: "movie"
            loading: movies.loading
            failed: movies.hasError
            count: movies.hasValue ? movies.count : -1
            progress: PlaylistDownloadState.text
            onRetryRequested: screen.retry(movies)
        }

        MediaSyncScreenRow {
            objectName: "seriesRow"
            width: parent.width
            title: "Series"
            noun: "series"
            plural: "series"
            loading: series.loading
            failed: series.hasError
            count: series.hasValue ? series.count : -1
            onRetryRequested: screen.retry(series)
        }

        Item { width: 1; height: 4 }

        AppButton {
            id: skip
            objectName: "skipButton"
            anchors.horizontalCenter: parent.horizontalCenter
            variant: "text"
            text: "Skip for now"
            focus: true
            onClicked: screen.proceed()
        }
    }
}
