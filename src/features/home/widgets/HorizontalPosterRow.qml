import Telvora
import QtQuick

// A titled row of cards, 132 pixels wide, that scrolls sideways and keeps its focused card in
// view. The header's action (a child of this item) sits at its end.
FocusScope {
    id: row

    property string title: ""
    property alias model: list.model
    property alias delegate: list.delegate
    property alias currentIndex: list.currentIndex
    readonly property alias list: list
    readonly property real itemWidth: 132
    default property alias action: header.action

    // Focus on the current card.
    function focusCurrent() {
        if (list.count === 0)
            return false
        list.forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    implicitHeight: header.height + 12 + list.height

    SectionHeader {
        id: header
        objectName: "rowHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        title: row.title
    }

    HorizontalWheelScrollList {
        id: list
        objectName: "rowList"
        anchors.top: header.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        height: 230
        focus: true
    }
}
