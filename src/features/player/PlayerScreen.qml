import Telvora
import QtQuick
import QtQuick.Window

// The full-window player for one request: the picture with its subtitle lines, the busy
// indicator while the stream loads, the controls overlay or the error view, and the live channel
// switcher on top. The rules live in PlayerSession; this screen turns taps and keys into them.
FocusScope {
    id: screen

    objectName: "playerScreen"

    // The PlayerRequest the route carried.
    property var request
    readonly property alias session: session
    readonly property alias overlay: overlay
    readonly property alias trackSheet: trackSheet
    readonly property alias channelSheet: channelSheet
    readonly property Item switcher: switcherLoader.item
    // undefined without a live channel record; watched through the favorites list.
    readonly property var isFavorite: {
        FavoritesState.count // read again whenever the list changes
        return session.liveFavoriteKey.length > 0 ? FavoritesState.isFavoriteKey(session.liveFavoriteKey) : undefined
    }

    // The page is finished: the navigator pops it.
    signal done()

    // The navigator's back action (Escape, the Back key, the mouse's back button).
    function handleBack() {
        session.back()
        return true
    }

    // The key map: true when the key was the player's. Keys it leaves go on to focus traversal
    // among the controls and to the focused control.
    function _handleKeyEvent(event) {
        const action = session.handleKey(event.key, event.isAutoRepeat)
        switch (action) {
        case PlayerSession.KeyNotHandled:
            return false
        case PlayerSession.KeyFocusUpOrPreviousChannel:
            if (!overlay.moveFocus(Qt.Key_Up))
                session.previousChannel()
            return true
        case PlayerSession.KeyShowControls:
        case PlayerSession.KeyShowInfo:
            overlay.focusPlayPause()
            return true
        case PlayerSession.KeyOpenTracks:
            trackSheet.open()
            return true
        case PlayerSession.KeyOpenGuide:
            // Leaves the player for the guide of the playing channel's category on Live TV.
            LiveTvRequests.requestGuide(session.currentCategoryId)
            session.exitPlayer()
            Router.go("/live")
            return true
        case PlayerSession.KeyToggleFullScreen:
            _toggleFullScreen()
            return true
        case PlayerSession.KeyReturnToLive:
            // Focus leaves "Live" before it goes with the catch-up request.
            if (session.controlsVisible)
                overlay.focusPlayPause()
            session.returnToLive()
            return true
        default:
            return true
        }
    }

    function _toggleFullScreen() {
        const window = screen.Window.window
        if (!window)
            return
        if (window.visibility === Window.FullScreen)
            window.showNormal()
        else
            window.showFullScreen()
    }

    // A tap anywhere outside the controls' own buttons.
    function _toggleControls() {
        session.toggleControls()
        if (session.controlsVisible)
            overlay.focusPlayPause()
        else
            screen.forceActiveFocus()
    }

    // A sheet, the switcher or the error view is open over the controls.
    readonly property bool _layerOpen: trackSheet.visible || channelSheet.visible || session.switcherOpen

    // A sheet closed: focus back to the button that opened it, with the controls shown; to the
    // error view when an error came meanwhile.
    function _returnFocusTo(button) {
        if (session.switcherOpen)
            return
        if (session.hasError) {
            errorView.takeFocus()
            return
        }
        if (!session.controlsVisible)
            session.toggleControls()
        button.forceActiveFocus(Qt.OtherFocusReason)
    }

    function _noteLiveChannel() {
        if (session.currentChannelId.length > 0)
            PlayerLauncher.noteLiveChannel(session.currentChannelId, String(session.currentCategoryId || ""))
    }

    // The player's own key handling: play/pause with the controls shown, else the screen.
    function _focusPlayer() {
        if (!session.controlsVisible || !overlay.focusPlayPause())
            screen.forceActiveFocus()
    }

    focus: true

    Keys.onPressed: (event) => {
        // With the error shown the keys are its two buttons' (Escape still leaves).
        if (session.hasError && !session.switcherOpen)
            return
        if (screen._handleKeyEvent(event))
            event.accepted = true
        else if (session.controlsVisible && !session.switcherOpen && !session.hasError)
            event.accepted = overlay.moveFocus(event.key)
    }

    // A typed channel number tunes within the whole account; its category becomes the list.
    function tuneToNumber(number) {
        const request = numbers.channelRequest(number)
        if (request === undefined || request === null)
            TransientMessages.show("No channel " + number)
        else
            session.playLiveRequest(request)
    }

    ChannelNumberLookup {
        id: numbers
        hiddenCategoryIds: ParentalControlState.enabled ? ParentalControlState.lockedCategoryIds : []
    }

    Connections {
        target: session.numberEntry
        function onEntered(number) { screen.tuneToNumber(number) }
        // While a number is typed the focused control must not take Enter: focus waits in the
        // catcher, whose keys reach this screen's key map, and comes back afterwards.
        function onChanged() {
            if (session.numberEntry.active) {
                if (!numberCatcher.activeFocus)
                    numberCatcher.forceActiveFocus(Qt.OtherFocusReason)
            } else if (numberCatcher.activeFocus) {
                if (session.controlsVisible)
                    overlay.focusPlayPause()
                else
                    screen.forceActiveFocus()
            }
        }
    }

    Item {
        id: numberCatcher
        objectName: "playerNumberCatcher"
    }

    PlayerSession {
        id: session
        request: screen.request
        activeSource: ActiveSourceState
        continueWatching: ContinueWatchingState
        playerSettings: PlayerSettingsState
        channelHistory: LiveChannelHistory
        onExitRequested: screen.done()
        onControlsVisibleChanged: {
            if (!controlsVisible && overlay.activeFocus)
                screen.forceActiveFocus()
        }
        onSwitcherOpenChanged: {
            if (switcherOpen)
                return
            if (hasError)
                errorView.takeFocus()
            else if (controlsVisible)
                overlay.focusPlayPause()
            else
                screen.forceActiveFocus()
        }
        // The screen the player returns to puts focus on the channel it ended on.
        onRequestChanged: screen._noteLiveChannel()
        // The error went (Retry worked): the hidden Retry gives focus back to the player.
        onErrorMessageChanged: {
            if (!hasError && errorView.holdsFocus) {
                errorView.releaseFocus()
                screen._focusPlayer()
            }
        }
    }

    VideoSurface {
        id: video
        objectName: "playerVideo"
        anchors.fill: parent
        engine: session.engine
        fit: session.fit
        hardwareDecoding: session.hardwareDecoding
    }

    // Taps on the picture: one shows or hides the controls, two toggle full screen. A single
    // tap waits out the double-click time so that a double click does not also toggle them.
    MouseArea {
        id: tapArea
        objectName: "playerTapArea"
        anchors.fill: parent
        onClicked: singleTap.restart()
        onDoubleClicked: {
            singleTap.stop()
            screen._toggleFullScreen()
        }

        Timer {
            id: singleTap
            interval: Qt.styleHints.mouseDoubleClickInterval
            onTriggered: screen._toggleControls()
        }
    }

    AppBusyIndicator {
        objectName: "playerBusy"
        anchors.centerIn: parent
        diameter: 40
        color: "white"
        visible: session.buffering && !session.hasError
    }

    PlayerControlsOverlay {
        id: overlay
        objectName: "playerControls"
        anchors.fill: parent
        session: session
        isFavorite: screen.isFavorite
        focusHeldElsewhere: trackSheet.visible || channelSheet.visible || session.switcherOpen
        focus: true
        visible: (shown || opacity > 0) && !session.hasError
        onBackRequested: screen.handleBack()
        onTracksRequested: trackSheet.open()
        onChannelListRequested: channelSheet.open()
        onFavoriteToggled: FavoritesState.toggle(session.liveFavoriteRef)
    }

    PlayerErrorView {
        id: errorView
        objectName: "playerErrorView"
        anchors.fill: parent
        visible: session.hasError
        // A sheet or the switcher above keeps the focus until it closes.
        mayTakeFocus: !screen._layerOpen
        message: session.errorMessage
        onBackClicked: session.exitPlayer()
        onRetryClicked: session.retry()
    }

    ChannelNumberBox {
        objectName: "playerNumberBox"
        anchors.topMargin: 96 // below the top bar
        text: session.numberEntry.active ? session.numberEntry.text : session.notice
    }

    Loader {
        id: switcherLoader
        anchors.fill: parent
        active: session.switcherOpen
        focus: active
        onLoaded: item.forceActiveFocus()

        sourceComponent: LiveChannelSwitcherOverlay {
            initialCategoryId: session.currentCategoryId
            currentChannelId: session.currentChannelId
            onChannelChosen: (model, row) => session.switchToChannel(model, row)
        }
    }

    TrackSelectorSheet {
        id: trackSheet
        session: session
        onClosed: screen._returnFocusTo(overlay.topBar.tracksButton)
    }

    ChannelListSheet {
        id: channelSheet
        session: session
        onClosed: screen._returnFocusTo(overlay.topBar.channelListButton)
    }

    // After the first frame, with the controls shown, play/pause takes focus.
    Component.onCompleted: {
        screen._noteLiveChannel()
        Qt.callLater(screen._focusAfterFirstFrame)
    }

    function _focusAfterFirstFrame() {
        if (!session.closed && session.controlsVisible)
            overlay.focusPlayPause()
    }
}
