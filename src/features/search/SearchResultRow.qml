import Telvora
import QtQuick

// One kind's results: the title and the number of results above a sideways row of cards.
// Shown only when it has results.
FocusScope {
    id: row

    property string title: ""
    property alias model: list.model
    property alias delegate: list.delegate
    property real itemHeight: 230
    readonly property alias list: list

    // Up (-1) or Down (1) out of the row; Escape.
    signal moveRequested(int step)
    signal backRequested()

    function focusCurrent() {
        if (list.count === 0)
            return false
        if (list.currentIndex < 0 || list.currentIndex >= list.count)
            list.currentIndex = 0
        list.forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    width: parent ? parent.width : 0
    height: visible ? header.height + 8 + list.height : 0
    visible: list.count > 0

    Keys.onUpPressed: row.moveRequested(-1)
    Keys.onDownPressed: row.moveRequested(1)
    Keys.onEscapePressed: row.backRequested()

    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        height: 28

        Text {
            objectName: "rowTitle"
            anchors.left: parent.left
            anchors.right: countText.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: row.title
            font: AppTextStyles.build(800, 18)
            color: AppTheme.accent
            elide: Text.ElideRight
        }

        Text {
            id: countText
            objectName: "rowCount"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: String(list.count)
            font: AppTextStyles.build(400, 12)
            color: AppTheme.mutedText
        }
    }

    HorizontalWheelScrollList {
        id: list
        anchors.top: header.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        height: row.itemHeight + 2 * edgeMargin
        edgeMargin: 16
        focus: true
    }
}
