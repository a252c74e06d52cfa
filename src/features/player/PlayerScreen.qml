import Telvora
import QtQuick

// The full-window player for one request: the picture with its subtitle lines, a busy
// indicator while the stream loads, a top bar with the title, and the error view. The rules
// live in PlayerSession; the controls overlay, key map and switchers sit on top of it.
FocusScope {
    id: screen

    objectName: "playerScreen"

    // The PlayerRequest the route carried.
    property var request
    readonly property alias session: session

    // The page is finished: the navigator pops it.
    signal done()

    // The navigator's back action (Escape, the Back key, the mouse's back button).
    function handleBack() {
        session.back()
        return true
    }

    focus: true

    PlayerSession {
        id: session
        request: screen.request
        activeSource: ActiveSourceState
        continueWatching: ContinueWatchingState
        playerSettings: PlayerSettingsState
        onExitRequested: screen.done()
    }

    VideoSurface {
        id: video
        objectName: "playerVideo"
        anchors.fill: parent
        engine: session.engine
        fit: session.fit
        hardwareDecoding: session.hardwareDecoding
    }

    AppBusyIndicator {
        objectName: "playerBusy"
        anchors.centerIn: parent
        diameter: 40
        color: "white"
        visible: session.buffering && !session.hasError
    }

    PlayerTopBar {
        id: topBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: session.title
        subtitle: session.subtitle
        visible: session.controlsVisible && !session.hasError
        focus: visible
        onBackClicked: screen.handleBack()
    }

    PlayerErrorView {
        id: errorView
        objectName: "playerErrorView"
        anchors.fill: parent
        visible: session.hasError
        message: session.errorMessage
        onBackClicked: session.exitPlayer()
        onRetryClicked: session.retry()
    }
}
