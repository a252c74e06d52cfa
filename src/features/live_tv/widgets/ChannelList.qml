import Telvora
import QtQuick

// The channels of one category as a grid of logo cards. A card asks for its programme on air
// only once it has stayed in view for a moment, so a fast scroll sends no guide requests for the
// cards it passes. Xtream cards ask the panel's short guide first; playlist cards read the
// account's full guide. Enter on a card plays the channel with the whole list the grid shows.
FocusScope {
    id: channelList

    objectName: "channelList"

    property string categoryId: ""
    // How long a card must stay in view before its guide is asked for.
    property int settleMs: 300
    readonly property alias grid: grid
    readonly property alias channels: channels

    // Left from the first column.
    signal leftRequested()
    // Escape or Back on a card.
    signal backRequested()
    // A card opened the player.
    signal played()

    function play(row) {
        if (PlayerLauncher.openPlayer(BrowseActions.channelRequest(channels.model, row)))
            channelList.played()
    }

    // Focus on the card of that channel, scrolled into view, once the list has it (back from the
    // player, or a number typed on Live TV).
    property string _pendingStreamId: ""

    function focusChannel(streamId) {
        channelList._pendingStreamId = streamId
        channelList._focusPending()
    }

    function _focusPending() {
        if (channelList._pendingStreamId.length === 0 || channels.loading)
            return
        const row = channels.indexOfStream(channelList._pendingStreamId)
        if (row < 0)
            return
        channelList._pendingStreamId = ""
        grid.currentIndex = row
        grid.positionViewAtIndex(row, GridView.Contain)
        grid.forceActiveFocus(Qt.OtherFocusReason)
    }

    // Channel Up and Down on a remote: a page of cards, in the same column, stopping at the ends.
    readonly property int pageCards: grid.columns * Math.max(1, Math.floor(grid.height / Math.max(1, grid.cellHeight)))

    function moveByPage(direction) {
        if (grid.count === 0)
            return
        const column = grid.currentIndex % grid.columns
        let to = grid.currentIndex + direction * channelList.pageCards
        if (to < 0)
            to = column
        else if (to >= grid.count)
            to = Math.min(grid.count - 1, Math.floor((grid.count - 1) / grid.columns) * grid.columns + column)
        grid.currentIndex = to
        grid.positionViewAtIndex(to, GridView.Contain)
    }

    function focusFirstCard() {
        if (grid.count === 0 || !grid.visible)
            return false
        grid.currentIndex = 0
        grid.positionViewAtBeginning()
        grid.forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    onCategoryIdChanged: {
        grid.currentIndex = 0
        grid.positionViewAtBeginning()
        Qt.callLater(channelList._focusPending)
    }

    LiveChannelsState {
        id: channels
        categoryId: channelList.categoryId
        onValueChanged: Qt.callLater(channelList._focusPending)
    }

    Loader {
        anchors.fill: parent
        anchors.margins: 20
        active: channels.loading
        sourceComponent: ShimmerPosterGrid {
            columnCount: 4
            boxCount: 12
            cellRatio: 0.85
        }
    }

    Loader {
        anchors.fill: parent
        active: !channels.loading && channels.hasError
        focus: active
        sourceComponent: ErrorState {
            message: channels.error
            retryCallback: function () { channels.invalidate() }
        }
    }

    Loader {
        anchors.fill: parent
        active: !channels.loading && !channels.hasError && channels.count === 0
        sourceComponent: EmptyState {
            iconName: "live"
            title: "No channels in this category"
        }
    }

    ResponsivePosterGrid {
        id: grid
        objectName: "channelGrid"
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        visible: !channels.loading && !channels.hasError && channels.count > 0
        focus: visible
        model: channels.model
        keyRole: "streamId"
        cellRatio: 0.85

        Keys.onPressed: (event) => {
            switch (event.key) {
            case Qt.Key_ChannelUp:
            case Qt.Key_MediaNext:
                channelList.moveByPage(1)
                break
            case Qt.Key_ChannelDown:
            case Qt.Key_MediaPrevious:
                channelList.moveByPage(-1)
                break
            case Qt.Key_Escape:
            case Qt.Key_Back:
            case Qt.Key_Exit:
                if (!event.isAutoRepeat)
                    channelList.backRequested()
                break
            default:
                return
            }
            event.accepted = true
        }

        delegate: FocusScope {
            id: cell

            required property int index
            required property string streamId
            required property string name
            required property var logoUrl
            required property int number
            required property int archiveDays

            // In the reuse pool: kept, but not shown.
            property bool pooled: false
            readonly property bool inView: !pooled && y + height > grid.contentY && y < grid.contentY + grid.height
            // The stream whose guide this cell watches, once it has settled in view.
            property string settledStreamId: ""
            readonly property bool guideShown: settledStreamId === streamId && settledStreamId.length > 0
            readonly property alias card: card

            width: grid.cellWidth
            height: grid.cellHeight
            z: activeFocus ? 2 : 0
            focus: index === grid.currentIndex

            // A remote's Info key: the programme on air, as a short message, once the guide
            // has answered (the card asks for it at once instead of waiting to settle).
            property bool infoWanted: false
            readonly property bool guideAnswered: guideShown
                && ((guide.hasValue && guide.nowPlayingTitle !== "")
                    || (fullGuide.streamId !== "" && !fullGuide.loading && (fullGuide.hasValue || fullGuide.hasError)))

            function showInfo() {
                if (!cell.infoWanted || !cell.guideAnswered)
                    return
                cell.infoWanted = false
                const label = cell.number > 0 ? cell.number + " · " + cell.name : cell.name
                const title = card.nowPlayingTitle
                TransientMessages.show(label + ": " + (title !== "" ? title : "No programme information"))
            }

            onGuideAnsweredChanged: showInfo()

            Keys.onPressed: (event) => {
                if (event.key !== Qt.Key_Info)
                    return
                event.accepted = true
                if (event.isAutoRepeat)
                    return
                cell.infoWanted = true
                cell.settledStreamId = cell.streamId
                cell.showInfo()
            }

            GridView.onPooled: pooled = true
            GridView.onReused: {
                pooled = false
                settledStreamId = ""
            }

            onActiveFocusChanged: {
                if (!activeFocus)
                    infoWanted = false
                else if (grid.currentIndex !== index)
                    grid.currentIndex = index
            }

            // Cards that only pass by never ask for a guide: the wait starts over whenever the grid
            // moves, and a drag or flick holds it until the grid stops. Key scrolling jumps the
            // content without setting `moving`, hence the restart on every content move.
            Timer {
                id: settleTimer
                interval: channelList.settleMs
                running: cell.inView && !grid.moving && !grid.flicking
                         && cell.settledStreamId !== cell.streamId
                onTriggered: cell.settledStreamId = cell.streamId
            }

            Connections {
                target: grid
                enabled: settleTimer.running
                function onContentYChanged() { settleTimer.restart() }
            }

            ShortEpgState {
                id: guide
                streamId: cell.guideShown ? cell.streamId : ""
            }

            // The account's full guide: all a playlist has, and what an Xtream card falls back
            // on when the panel's short guide has nothing on air.
            GuideNowNextState {
                id: fullGuide
                streamId: cell.guideShown && (!ActiveSourceState.isXtream || ((guide.hasValue || guide.hasError) && guide.nowPlayingTitle === ""))
                          ? cell.streamId : ""
            }

            ChannelPosterCard {
                id: card
                objectName: "channelCard"
                x: grid.columnSpacing / 2
                width: grid.cardWidth
                height: grid.cardHeight
                focus: true
                name: cell.name
                number: cell.number
                logoUrl: cell.logoUrl
                hasArchive: cell.archiveDays > 0
                nowPlayingTitle: !cell.guideShown ? ""
                                 : guide.hasValue && guide.nowPlayingTitle !== "" ? guide.nowPlayingTitle
                                 : fullGuide.nowTitle
                tapCallback: function () { channelList.play(cell.index) }

                Keys.onLeftPressed: (event) => {
                    if (cell.index % grid.columns === 0) {
                        event.accepted = true
                        channelList.leftRequested()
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
