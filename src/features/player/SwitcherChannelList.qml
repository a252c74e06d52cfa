import Telvora
import QtQuick

// The channels of one category in the channel switcher. The first time a list is shown the
// playing channel's row is brought into the middle and takes focus; a list chosen later in the
// sidebar moves neither focus nor scroll by itself.
FocusScope {
    id: channelList

    property string categoryId: ""
    property string currentChannelId: ""
    readonly property alias list: list
    readonly property alias channels: channels
    readonly property real rowStep: 72 // a 64-pixel row and 8 between rows
    // The initial focus has been placed (once per switcher).
    property bool _initialFocusDone: false

    // A channel of this list was chosen.
    signal channelChosen(var model, int row)
    signal leftRequested()
    // No row of this list could take the initial focus.
    signal initialFocusMissed()

    function indexOfCurrent() {
        const model = channels.model
        for (let i = 0; i < model.count; ++i) {
            if (channels.get(i).streamId === channelList.currentChannelId)
                return i
        }
        return -1
    }

    // Focus on the playing channel's row when the list has it, else its first row.
    function focusRow(index) {
        if (list.count === 0)
            return false
        list.currentIndex = Math.max(0, Math.min(list.count - 1, index))
        list.positionViewAtIndex(list.currentIndex, ListView.Contain)
        list.forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    function _placeInitialFocus() {
        if (channelList._initialFocusDone || !list.visible || list.count === 0)
            return
        channelList._initialFocusDone = true
        const position = indexOfCurrent()
        Qt.callLater(function () {
            if (!list.visible)
                return
            if (position < 0) {
                channelList.initialFocusMissed()
                return
            }
            if (position === 0) {
                channelList.focusRow(0)
                return
            }
            const maxY = Math.max(0, list.contentHeight - list.height) + list.originY
            list.contentY = Math.min(maxY, list.originY + position * channelList.rowStep)
            Qt.callLater(function () {
                if (!list.visible)
                    return
                list.currentIndex = position
                list.forceActiveFocus(Qt.TabFocusReason)
                const centred = Math.max(list.originY,
                                         Math.min(maxY, list.originY + position * channelList.rowStep
                                                        - (list.height - 64) / 2))
                centreAnimation.to = centred
                centreAnimation.restart()
            })
        })
    }

    LiveChannelsState {
        id: channels
        categoryId: channelList.categoryId
    }

    NumberAnimation {
        id: centreAnimation
        target: list
        property: "contentY"
        duration: 150
        easing.type: Easing.OutCubic
    }

    AppBusyIndicator {
        anchors.centerIn: parent
        visible: channels.loading
        color: "white"
    }

    Text {
        anchors.centerIn: parent
        width: parent.width - 24
        visible: !channels.loading && channels.hasError
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: channels.error
        color: Qt.rgba(1, 1, 1, 0.7)
        font: AppTextStyles.bodyMedium
    }

    EmptyState {
        anchors.fill: parent
        visible: !channels.loading && !channels.hasError && channels.count === 0
        iconName: "live"
        title: "No channels in this category"
    }

    ListView {
        id: list
        objectName: "switcherChannelList"
        anchors.fill: parent
        anchors.margins: 8
        visible: !channels.loading && !channels.hasError && channels.count > 0
        focus: true
        clip: true
        spacing: 8
        model: channels.model
        keyNavigationEnabled: true
        highlightFollowsCurrentItem: false
        boundsBehavior: Flickable.StopAtBounds
        onCurrentIndexChanged: if (activeFocus) positionViewAtIndex(currentIndex, ListView.Contain)
        onCountChanged: channelList._placeInitialFocus()
        onVisibleChanged: channelList._placeInitialFocus()

        Keys.onLeftPressed: channelList.leftRequested()

        delegate: SwitcherChannelTile {
            id: tile

            required property int index
            required property string streamId
            required property string name
            required property var logoUrl
            required property int number

            objectName: "switcherChannelRow"
            width: ListView.view.width
            height: 64
            focus: ListView.isCurrentItem
            channelName: name
            channelNumber: number
            channelLogo: logoUrl
            current: streamId === channelList.currentChannelId
            tapCallback: function () { channelList.channelChosen(channels.model, tile.index) }

            onActiveFocusChanged: {
                if (activeFocus && tile.ListView.view.currentIndex !== tile.index)
                    tile.ListView.view.currentIndex = tile.index
            }
        }
    }
}
