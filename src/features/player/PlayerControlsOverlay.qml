import Telvora
import QtQuick

// The controls over the picture: the gradient, the top bar, the centre row (gone while the
// stream loads: the busy indicator shows there) and the bottom bar. It keeps no state: the
// session it is given holds the values and carries out the actions. Arrow keys that the
// player's key map leaves alone move focus to the nearest control in their direction.
FocusScope {
    id: overlay

    required property PlayerSession session
    // undefined: no favorite heart; otherwise whether the channel is a favorite.
    property var isFavorite: undefined
    readonly property alias topBar: topBar
    readonly property alias bottomBar: bottomBar
    readonly property alias playPauseButton: playPause
    readonly property bool shown: session.controlsVisible
    // A sheet or the switcher holds the focus: nothing here takes it back by itself.
    property bool focusHeldElsewhere: false
    // Play/pause is to take focus once the centre row is back.
    property bool _playFocusPending: false
    // The centre control that had focus when the row went for buffering.
    property Item _centreFocus: null

    signal backRequested()
    signal tracksRequested()
    signal channelListRequested()
    signal favoriteToggled()

    // Every control that focus can reach now, in no particular order.
    function focusableControls() {
        return allControls().filter(c => c.visible && (c.shown === undefined || c.shown))
    }

    function allControls() {
        return topBar.controls.concat(centre.controls, bottomBar.controls)
    }

    function focusPlayPause() {
        if (!overlay.enabled || overlay.focusHeldElsewhere)
            return false
        if (centre.shown) {
            const back = overlay._centreFocus && overlay._centreFocus.visible ? overlay._centreFocus : playPause
            overlay._centreFocus = null
            back.forceActiveFocus(Qt.OtherFocusReason)
            overlay._playFocusPending = false
        } else {
            overlay._holdFocusUnseen()
            overlay._playFocusPending = true
        }
        return true
    }

    // Focus on the overlay itself, none of its controls (a scope would hand it back to the
    // control that had it last).
    function _holdFocusUnseen() {
        for (const c of allControls()) {
            if (c.focus)
                c.focus = false
        }
        overlay.forceActiveFocus(Qt.OtherFocusReason)
    }

    // Moves focus from the focused control to the nearest one in the key's direction; false
    // when no control has focus or none lies that way.
    function moveFocus(key) {
        const controls = focusableControls()
        const current = allControls().find(c => c.activeFocus)
        if (!current)
            return false
        const from = current.mapToItem(overlay, current.width / 2, current.height / 2)
        let best = null
        let bestScore = Infinity
        for (const c of controls) {
            if (c === current)
                continue
            const to = c.mapToItem(overlay, c.width / 2, c.height / 2)
            const dx = to.x - from.x
            const dy = to.y - from.y
            let score
            switch (key) {
            case Qt.Key_Up:
                if (dy >= -current.height / 2) continue
                score = -dy * 4 + Math.abs(dx)
                break
            case Qt.Key_Down:
                if (dy <= current.height / 2) continue
                score = dy * 4 + Math.abs(dx)
                break
            case Qt.Key_Left:
                if (dx >= 0 || Math.abs(dy) > current.height) continue
                score = -dx
                break
            case Qt.Key_Right:
                if (dx <= 0 || Math.abs(dy) > current.height) continue
                score = dx
                break
            default:
                return false
            }
            if (score < bestScore) {
                bestScore = score
                best = c
            }
        }
        if (!best)
            return false
        best.forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    opacity: shown ? 1 : 0
    visible: shown || opacity > 0
    // Hidden controls take neither pointer nor keys.
    enabled: shown

    Behavior on opacity { NumberAnimation { duration: 200 } }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.54) }
            GradientStop { position: 0.25; color: "transparent" }
            GradientStop { position: 0.6; color: "transparent" }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.87) }
        }
    }

    PlayerTopBar {
        id: topBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: overlay.session.isCatchup ? overlay.session.catchupTitle : overlay.session.title
        channelNumber: overlay.session.channelNumber
        subtitle: overlay.session.isCatchup ? overlay.session.catchupTime : overlay.session.subtitle
        isLive: overlay.session.isLive
        isCatchup: overlay.session.isCatchup
        archiveDays: overlay.session.archiveDays
        canStartOver: (start, stop) => overlay.session.canStartOver(start, stop)
        // Focus leaves first: the button that was pressed goes with the request.
        onLiveClicked: {
            overlay.focusPlayPause()
            overlay.session.returnToLive()
        }
        onStartOverClicked: (start, stop, title) => {
            overlay.focusPlayPause()
            overlay.session.startOver(start, stop, title)
        }
        channelId: overlay.session.currentChannelId
        isFavorite: overlay.isFavorite
        hasChannelList: overlay.session.channelCount > 0
        hasPreviousChannel: overlay.session.hasPreviousChannel
        onPreviousChannelClicked: overlay.session.goToPreviousChannel()
        onBackClicked: overlay.backRequested()
        onFavoriteClicked: overlay.favoriteToggled()
        onChannelListClicked: overlay.channelListRequested()
        onTracksClicked: overlay.tracksRequested()
        onFitClicked: overlay.session.toggleFit()
    }

    Row {
        id: centre
        objectName: "playerCentreRow"
        readonly property bool shown: !overlay.session.buffering
        readonly property var controls: [before, playPause, after]
        readonly property bool live: overlay.session.isLive

        anchors.centerIn: parent
        spacing: 28
        // Kept while loading, only unseen, so that the layout stays; its buttons hand their focus
        // to the overlay meanwhile (nothing unseen holds focus, and Enter presses nothing) and
        // take it back when the row returns, so focus stays on play/pause across a zap.
        opacity: shown ? 1 : 0

        PlayerRoundButton {
            id: before
            objectName: centre.live ? "playerPreviousChannelButton" : "playerBackTenButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: !centre.live || overlay.session.liveWithChannelList
            shown: centre.shown
            iconName: centre.live ? "chevronLeft" : "replay10"
            iconSize: centre.live ? 40 : 34
            toolTipText: centre.live ? "Previous channel" : ""
            onClicked: centre.live ? overlay.session.previousChannel() : overlay.session.seekBy(-10)
        }

        PlayerRoundButton {
            id: playPause
            objectName: "playerPlayPauseButton"
            anchors.verticalCenter: parent.verticalCenter
            shown: centre.shown
            primary: true
            iconSize: 52
            iconName: overlay.session.playing ? "pause" : "play"
            onClicked: overlay.session.togglePlaying()
        }

        PlayerRoundButton {
            id: after
            objectName: centre.live ? "playerNextChannelButton" : "playerForwardTenButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: !centre.live || overlay.session.liveWithChannelList
            shown: centre.shown
            iconName: centre.live ? "chevronRight" : "forward10"
            iconSize: centre.live ? 40 : 34
            toolTipText: centre.live ? "Next channel" : ""
            onClicked: centre.live ? overlay.session.nextChannel() : overlay.session.seekBy(10)
        }

        onShownChanged: {
            if (!shown) {
                const held = centre.controls.find(c => c.activeFocus)
                if (held) {
                    overlay._centreFocus = held
                    overlay._playFocusPending = true
                    overlay._holdFocusUnseen()
                }
                return
            }
            if (overlay._playFocusPending && overlay.enabled && overlay.activeFocus && !overlay.focusHeldElsewhere)
                overlay.focusPlayPause()
        }
    }

    PlayerBottomBar {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        isLive: overlay.session.isLive
        muted: overlay.session.muted
        hasNextEpisode: overlay.session.hasNextEpisode
        position: overlay.session.position
        duration: overlay.session.duration
        positionText: overlay.session.timeText(overlay.session.position)
        durationText: overlay.session.timeText(overlay.session.duration)
        onSeekRequested: (position) => overlay.session.seek(position)
        onMuteClicked: overlay.session.toggleMute()
        onNextEpisodeClicked: overlay.session.playNextEpisode()
    }
}
