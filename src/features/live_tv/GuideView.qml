import Telvora
import QtQuick

// The full guide of one category: a time grid of its channels (rows) against the hours ahead,
// and as far back as the archives of its channels reach, opened scrolled to now. Rows are made
// only as they come into view, each with cells only for the hours near the visible ones, and
// share one horizontal offset. Left and Right move by programme, Up and Down by channel at the
// same time position, Escape or Back closes the grid. Enter plays a past programme from the
// archive, asks "Watch live" or "From the beginning" on the programme on air of a channel with
// an archive, and otherwise plays the channel as its Live TV card would.
FocusScope {
    id: view

    objectName: "guideView"

    property string categoryId: ""
    property string categoryName: ""
    // When the grid was opened, UTC seconds. The grid starts an hour before, on a half hour, or
    // earlier where an archive holds programmes (a week at most), and ends `hours` after that hour.
    property real nowUtc: GuideActions.nowUtc()
    property int hours: 24
    property int archiveDays: 7
    readonly property real liveStartUtc: Math.floor((nowUtc - 3600) / 1800) * 1800
    readonly property real startUtc: reach.fromUtc > 0 ? Math.min(liveStartUtc, Math.floor(reach.fromUtc / 1800) * 1800)
                                                       : liveStartUtc
    readonly property real endUtc: liveStartUtc + hours * 3600
    readonly property real pixelsPerSecond: 220 / 1800
    readonly property real channelColumnWidth: 220
    readonly property real rowHeight: 64
    readonly property real timelineWidth: (endUtc - startUtc) * pixelsPerSecond
    readonly property real visibleTimeWidth: Math.max(1, width - channelColumnWidth)
    // The one horizontal offset every row and the time ruler follow.
    property real contentX: 0
    // Rows make cells only from `windowFromUtc` to `windowToUtc`: the visible hours and a block
    // either side, moved by whole blocks so that scrolling seldom remakes them.
    readonly property real windowBlock: Math.max(7200, Math.ceil(visibleTimeWidth / pixelsPerSecond / 1800) * 1800)
    readonly property real windowFromUtc: startUtc + (Math.floor(contentX / pixelsPerSecond / windowBlock) - 1) * windowBlock
    readonly property real windowToUtc: windowFromUtc + 3 * windowBlock
    property int focusRow: 0
    property int focusIndex: 0
    // The time position Up and Down keep.
    property real focusTime: nowUtc
    readonly property alias rows: rows
    readonly property alias channels: channels
    signal backRequested()

    function xOf(utc) {
        return (Math.max(utc, view.startUtc) - view.startUtc) * view.pixelsPerSecond
    }

    function clockText(utc) {
        return TextFormats.clock12(new Date(utc * 1000))
    }

    // The first of the sorted `cells` that ends after `utc` (one without an end lasts a second).
    function firstEndingAfter(cells, utc) {
        let low = 0
        let high = cells.length
        while (low < high) {
            const mid = (low + high) >> 1
            if (Math.max(cells[mid].stop, cells[mid].start + 1) <= utc)
                low = mid + 1
            else
                high = mid
        }
        return low
    }

    // The first of the sorted `cells` that starts at or after `utc`.
    function firstStartingFrom(cells, utc) {
        let low = 0
        let high = cells.length
        while (low < high) {
            const mid = (low + high) >> 1
            if (cells[mid].start < utc)
                low = mid + 1
            else
                high = mid
        }
        return low
    }

    // The cell of `cells` on air at `utc`, else the last that starts before it, else the first.
    function cellAt(cells, utc) {
        let found = 0
        for (let i = 0; i < cells.length; ++i) {
            if (cells[i].start <= utc)
                found = i
            if (cells[i].start <= utc && utc < cells[i].stop)
                return i
        }
        return found
    }

    // The focused programme ({ title, start, stop, placeholder }), or null.
    function focusedProgramme() {
        const cells = rowCells(view.focusRow)
        return cells.length > 0 ? cells[Math.min(view.focusIndex, cells.length - 1)] : null
    }

    function rowCells(index) {
        rows.positionViewAtIndex(index, ListView.Contain)
        const row = rows.itemAtIndex(index)
        return row ? row.cells : []
    }

    function reveal() {
        const cells = rowCells(view.focusRow)
        if (cells.length === 0)
            return
        const cell = cells[Math.min(view.focusIndex, cells.length - 1)]
        // A row without programmes is one cell across the whole grid: revealing its start would
        // jump to the oldest hours the archives reach.
        if (cell.placeholder)
            return
        const left = xOf(cell.start)
        const right = xOf(Math.min(cell.stop, view.endUtc))
        let x = view.contentX
        if (left < x)
            x = left
        else if (right > x + view.visibleTimeWidth)
            x = Math.min(left, right - view.visibleTimeWidth)
        view.contentX = Math.max(0, Math.min(x, view.timelineWidth - view.visibleTimeWidth))
    }

    function moveBy(programmes) {
        const cells = rowCells(view.focusRow)
        const next = view.focusIndex + programmes
        if (next < 0 || next >= cells.length)
            return
        view.focusIndex = next
        view.focusTime = Math.max(cells[next].start, view.startUtc)
        reveal()
    }

    function moveToRow(index) {
        if (index < 0 || index >= rows.count)
            return
        view.focusRow = index
        rows.currentIndex = index
        view.focusIndex = cellAt(rowCells(index), view.focusTime)
        reveal()
    }

    function play() {
        if (rows.count > 0)
            PlayerLauncher.openPlayer(BrowseActions.channelRequest(channels.model, view.focusRow))
    }

    // Enter on the focused programme: a past one from the archive, the one on air by choice, the
    // channel live otherwise (a future programme, a channel without an archive, a programme the
    // archive no longer holds).
    function activate() {
        const p = focusedProgramme()
        const at = GuideActions.nowUtc()
        if (p && !p.placeholder && p.start <= at) {
            const onAir = at < p.stop
            if (BrowseActions.catchupPlayable(channels.model, view.focusRow, p.start, p.stop, onAir)) {
                if (onAir) {
                    catchupChoice.row = view.focusRow
                    catchupChoice.programme = p
                    catchupChoice.open()
                } else {
                    playFromArchive(view.focusRow, p)
                }
                return
            }
        }
        play()
    }

    // A channel whose address does not fit its archive's form has no archive request: live then.
    function playFromArchive(row, p) {
        if (!PlayerLauncher.openPlayer(BrowseActions.catchupRequest(channels.model, row, p.start, p.stop, p.title)))
            PlayerLauncher.openPlayer(BrowseActions.channelRequest(channels.model, row))
    }

    // Back to the first channel at the programme on air, with now near the left edge.
    function showNow() {
        view.nowUtc = GuideActions.nowUtc()
        view.focusTime = view.nowUtc
        view.focusRow = 0
        rows.currentIndex = 0
        rows.positionViewAtBeginning()
        view.contentX = Math.max(0, Math.min(xOf(view.nowUtc - 1800), view.timelineWidth - view.visibleTimeWidth))
        view._leftUtc = view.startUtc + view.contentX / view.pixelsPerSecond
        view.focusIndex = cellAt(rowCells(0), view.focusTime)
    }

    // Focus on the row of that channel once the list has it (a number typed in the guide).
    property string _pendingStreamId: ""

    function focusChannel(streamId) {
        view._pendingStreamId = streamId
        view._focusPending()
    }

    function _focusPending() {
        if (view._pendingStreamId.length === 0 || channels.loading)
            return
        const row = channels.indexOfStream(view._pendingStreamId)
        if (row < 0)
            return
        view._pendingStreamId = ""
        moveToRow(row)
    }

    // Channel Up and Down on a remote: a page of channels.
    readonly property int pageRows: Math.max(1, Math.floor(rows.height / view.rowHeight))

    onCategoryIdChanged: {
        showNow()
        Qt.callLater(view._focusPending)
    }
    Component.onCompleted: showNow()

    Keys.onPressed: (event) => {
        switch (event.key) {
        case Qt.Key_Left:
            moveBy(-1)
            break
        case Qt.Key_Right:
            moveBy(1)
            break
        case Qt.Key_Up:
            moveToRow(view.focusRow - 1)
            break
        case Qt.Key_Down:
            moveToRow(view.focusRow + 1)
            break
        case Qt.Key_ChannelUp:
        case Qt.Key_MediaNext:
            moveToRow(Math.min(rows.count - 1, view.focusRow + view.pageRows))
            break
        case Qt.Key_ChannelDown:
        case Qt.Key_MediaPrevious:
            moveToRow(Math.max(0, view.focusRow - view.pageRows))
            break
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Space:
        case Qt.Key_Select:
            if (!event.isAutoRepeat)
                activate()
            break
        case Qt.Key_Escape:
        case Qt.Key_Back:
        case Qt.Key_Exit:
            if (!event.isAutoRepeat)
                view.backRequested()
            break
        default:
            return
        }
        event.accepted = true
    }

    LiveChannelsState {
        id: channels
        categoryId: view.categoryId
        onValueChanged: Qt.callLater(view._focusPending)
    }

    GuideArchiveReachState {
        id: reach
        channels: channels.model
        maxDays: view.archiveDays
    }

    // The grid reaching further back keeps the same hours in view. Not a binding to startUtc:
    // it would follow a new start when the grid had not been scrolled, and show the oldest hours.
    property real _leftUtc: 0
    onContentXChanged: view._leftUtc = view.startUtc + view.contentX / view.pixelsPerSecond
    onStartUtcChanged: {
        view.contentX = Math.max(0, Math.min((view._leftUtc - view.startUtc) * view.pixelsPerSecond,
                                             view.timelineWidth - view.visibleTimeWidth))
    }

    CatchupChoiceDialog {
        id: catchupChoice

        property int row: 0
        property var programme: null

        programmeTitle: programme ? programme.title : ""
        programmeStart: programme ? programme.start : 0
        returnFocusTo: view
        onLiveChosen: PlayerLauncher.openPlayer(BrowseActions.channelRequest(channels.model, catchupChoice.row))
        onFromBeginningChosen: view.playFromArchive(catchupChoice.row, catchupChoice.programme)
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    // The time ruler: a mark every half hour, made only for the visible ones.
    Item {
        id: ruler
        x: view.channelColumnWidth
        width: view.visibleTimeWidth
        height: 36
        clip: true

        readonly property real markWidth: 1800 * view.pixelsPerSecond
        readonly property int firstMark: Math.floor(view.contentX / markWidth)

        Repeater {
            model: Math.ceil(ruler.width / ruler.markWidth) + 1
            delegate: Item {
                required property int index
                readonly property real utc: view.startUtc + (ruler.firstMark + index) * 1800
                visible: utc < view.endUtc
                x: view.xOf(utc) - view.contentX
                width: 1800 * view.pixelsPerSecond
                height: ruler.height

                Rectangle {
                    width: 1
                    height: 10
                    anchors.bottom: parent.bottom
                    color: AppTheme.outline
                }

                Text {
                    x: 6
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.clockText(parent.utc)
                    font: AppTextStyles.build(500, 12)
                    color: AppTheme.secondaryText
                }
            }
        }
    }

    Text {
        x: 16
        height: ruler.height
        width: view.channelColumnWidth - 24
        verticalAlignment: Text.AlignVCenter
        text: view.categoryName
        font: AppTextStyles.build(600, 13)
        color: AppTheme.secondaryText
        elide: Text.ElideRight
    }

    Loader {
        anchors.fill: rows
        active: channels.loading && channels.count === 0
        sourceComponent: ShimmerListTiles {}
    }

    Loader {
        anchors.fill: rows
        active: !channels.loading && channels.count === 0
        sourceComponent: EmptyState {
            iconName: "live"
            title: channels.hasError ? "Couldn't load the channels" : "No channels in this category"
            message: channels.hasError ? channels.error : ""
        }
    }

    ListView {
        id: rows
        objectName: "guideRows"
        anchors.top: ruler.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        // The view's own key handler moves by programme and channel.
        keyNavigationEnabled: false
        model: channels.model
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        cacheBuffer: 0

        delegate: Item {
            id: rowItem

            required property int index
            required property string streamId
            required property string name
            required property var logoUrl
            required property int number
            required property int archiveDays

            readonly property bool focusedRow: index === view.focusRow
            // The row's programmes, or one placeholder across the whole grid that says whether the
            // guide has nothing for the channel or could not be had at all.
            readonly property string placeholderText: guide.loading ? ""
                : guide.hasError ? "The programme guide could not be loaded" : "No programme information"
            readonly property var cells: guide.programmes.length > 0 ? guide.programmes
                : [{ title: placeholderText, start: view.startUtc, stop: view.endUtc, placeholder: true }]
            // The cells made: those near the visible hours.
            readonly property int shownFrom: view.firstEndingAfter(cells, view.windowFromUtc)
            readonly property var shownCells: cells.slice(shownFrom, view.firstStartingFrom(cells, view.windowToUtc))

            width: rows.width
            height: view.rowHeight

            // The guide arrived or changed under the focus: stay at the same time position.
            function keepTimePosition() {
                if (focusedRow)
                    view.focusIndex = view.cellAt(cells, view.focusTime)
            }
            onCellsChanged: keepTimePosition()
            Component.onCompleted: keepTimePosition()
            ListView.onReused: keepTimePosition()

            GuideRowState {
                id: guide
                streamId: rowItem.streamId
                fromUtc: view.startUtc
                toUtc: view.endUtc
            }

            Rectangle {
                width: view.channelColumnWidth
                height: parent.height - 4
                color: rowItem.focusedRow ? AppTheme.highlight : AppTheme.surface

                Text {
                    id: guideNumber
                    objectName: "guideChannelNumber"
                    visible: rowItem.number > 0
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 44
                    text: rowItem.number
                    font: AppTextStyles.build(700, 14)
                    color: AppTheme.mutedText
                }

                Text {
                    objectName: "guideChannelName"
                    anchors.fill: parent
                    anchors.leftMargin: guideNumber.visible ? 16 + guideNumber.width + 4 : 16
                    anchors.rightMargin: 8
                    verticalAlignment: Text.AlignVCenter
                    text: rowItem.name
                    font: AppTextStyles.build(600, 14)
                    color: AppTheme.text
                    elide: Text.ElideRight
                }
            }

            Item {
                x: view.channelColumnWidth
                width: view.visibleTimeWidth
                height: parent.height - 4
                clip: true

                Repeater {
                    model: rowItem.shownCells
                    delegate: Rectangle {
                        id: cell

                        required property var modelData
                        required property int index
                        // The index in the whole row, as the focus counts.
                        readonly property int rowIndex: rowItem.shownFrom + index
                        readonly property bool current: rowItem.focusedRow && rowIndex === view.focusIndex
                        readonly property bool onAir: modelData.start <= view.nowUtc && view.nowUtc < modelData.stop
                        // Enter plays it from the archive (the one on air, from its beginning).
                        readonly property bool playable: rowItem.archiveDays > 0 && !modelData.placeholder
                            && modelData.start <= view.nowUtc
                            && BrowseActions.catchupPlayable(channels.model, rowItem.index, modelData.start,
                                                             modelData.stop, onAir)

                        objectName: "guideCell"
                        x: view.xOf(modelData.start) - view.contentX + 1
                        width: Math.max(2, view.xOf(Math.min(modelData.stop, view.endUtc)) - view.xOf(modelData.start) - 2)
                        height: parent.height
                        radius: 6
                        color: current ? AppTheme.selectedTint : onAir ? AppTheme.raisedSurface : AppTheme.surface
                        border.width: current && view.activeFocus ? 2 : 0
                        border.color: AppTheme.accent

                        Column {
                            // The title stays readable while the start of a long programme is
                            // scrolled out of view.
                            x: Math.max(10, 10 - cell.x)
                            width: Math.max(0, cell.width - x - 8)
                            // A cell scrolled almost out of view shows none of it, as its mark
                            // would stand over the next cell.
                            visible: width >= 24
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2

                            Text {
                                width: parent.width
                                text: cell.modelData.title
                                font: AppTextStyles.build(600, 13)
                                color: cell.modelData.placeholder ? AppTheme.mutedText : AppTheme.text
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }

                            Row {
                                width: parent.width
                                visible: !cell.modelData.placeholder
                                spacing: 4

                                ArchiveMark {
                                    objectName: "guideArchiveMark"
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: cell.playable
                                    size: 13
                                }

                                Text {
                                    width: parent.width - (cell.playable ? 13 + parent.spacing : 0)
                                    text: view.clockText(cell.modelData.start) + " – " + view.clockText(cell.modelData.stop)
                                    font: AppTextStyles.build(400, 11)
                                    color: AppTheme.secondaryText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                            }
                        }

                        TapHandler {
                            onTapped: {
                                if (cell.current) {
                                    view.activate()
                                    return
                                }
                                view.focusRow = rowItem.index
                                view.focusIndex = cell.rowIndex
                                view.focusTime = Math.max(cell.modelData.start, view.startUtc)
                                view.forceActiveFocus()
                            }
                        }
                    }
                }
            }
        }

    }

    // Now, as a line across the rows.
    Rectangle {
        objectName: "guideNowLine"
        readonly property real lineX: view.channelColumnWidth + view.xOf(view.nowUtc) - view.contentX
        visible: lineX >= view.channelColumnWidth && lineX <= view.width
        x: lineX
        y: ruler.height - 6
        width: 2
        height: view.height - y
        color: AppTheme.error
    }
}
