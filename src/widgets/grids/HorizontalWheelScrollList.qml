import Telvora
import QtQuick

// A horizontal row of items, 14 pixels apart, that drags with touch, mouse, trackpad or stylus
// and also scrolls with a plain mouse wheel: turning the wheel towards you moves towards the
// end. The row jumps to the new offset at once, clamped to its ends. Arrow keys move between
// the items. The row's ListView is `view`; the usual list properties are forwarded.
FocusScope {
    id: row

    property alias model: list.model
    property alias delegate: list.delegate
    property alias spacing: list.spacing
    property alias currentIndex: list.currentIndex
    property alias keyNavigationEnabled: list.keyNavigationEnabled
    readonly property alias count: list.count
    readonly property alias contentX: list.contentX
    readonly property alias contentWidth: list.contentWidth
    readonly property alias view: list
    // Room above, below and at the ends for the enlarged focused card and its glow.
    property real edgeMargin: 16

    readonly property real minOffset: list.originX - list.leftMargin
    readonly property real maxOffset: Math.max(minOffset, list.originX + list.contentWidth + list.rightMargin - list.width)

    function itemAtIndex(index) {
        return list.itemAtIndex(index)
    }

    function positionViewAtIndex(index, mode) {
        list.positionViewAtIndex(index, mode)
    }

    // Scrolls by `amount` pixels (positive: towards the end), clamped. False while the row is
    // not laid out yet.
    function scrollBy(amount) {
        if (list.width <= 0 || list.count === 0 || list.contentWidth <= 0)
            return false
        list.cancelFlick()
        list.contentX = Math.max(minOffset, Math.min(maxOffset, list.contentX + amount))
        return true
    }

    implicitHeight: list.contentHeight + 2 * edgeMargin
    activeFocusOnTab: true

    ListView {
        id: list
        anchors.fill: parent
        focus: true
        orientation: ListView.Horizontal
        spacing: 14
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.HorizontalFlick
        keyNavigationEnabled: true
        highlightFollowsCurrentItem: false
        leftMargin: row.edgeMargin
        rightMargin: row.edgeMargin
        topMargin: row.edgeMargin
        bottomMargin: row.edgeMargin
        // A sideways list does not offset its items by the top margin by itself.
        contentY: -topMargin
        currentIndex: 0

        // Keys move the current item; the row keeps it in sight.
        onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)
    }

    // Above the list: only wheel events; clicks and hovering reach the items below.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: (wheel) => {
            // A wheel turned towards the user (angle below 0) moves towards the end; a purely
            // sideways trackpad swipe scrolls sideways.
            const vertical = wheel.pixelDelta.y !== 0 ? wheel.pixelDelta.y : wheel.angleDelta.y
            const sideways = wheel.pixelDelta.x !== 0 ? wheel.pixelDelta.x : wheel.angleDelta.x
            row.scrollBy(vertical !== 0 ? -vertical : -sideways)
            wheel.accepted = true
        }
    }
}
