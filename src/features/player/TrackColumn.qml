import Telvora
import QtQuick

// One column of the track selector: its heading and its rows, scrolling within the column.
// Up and Down move between rows, Enter chooses one, Left and Right ask for the next column.
FocusScope {
    id: column

    property string heading: ""
    // "video", "audio" or "subtitle": what a choice selects.
    property string type: ""
    readonly property alias rows: rowsModel
    readonly property alias list: list

    signal chosen(string id)
    signal leftRequested()
    signal rightRequested()

    // Takes the rows again, keeping the delegates (and so the focus) when the count is the same.
    function fill(rowList) {
        if (rowsModel.count === rowList.length) {
            for (let i = 0; i < rowList.length; ++i)
                rowsModel.set(i, rowList[i])
        } else {
            rowsModel.clear()
            for (const row of rowList)
                rowsModel.append(row)
        }
    }

    // Focus on the row at `index` (clamped), or on the marked row when `index` is negative.
    function focusRow(index) {
        if (rowsModel.count === 0)
            return false
        let at = index
        if (at < 0) {
            at = 0
            for (let i = 0; i < rowsModel.count; ++i) {
                if (rowsModel.get(i).marked) {
                    at = i
                    break
                }
            }
        }
        list.currentIndex = Math.max(0, Math.min(rowsModel.count - 1, at))
        list.positionViewAtIndex(list.currentIndex, ListView.Contain)
        list.forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    ListModel {
        id: rowsModel
    }

    Text {
        id: title
        objectName: "trackColumnHeading"
        text: column.heading
        color: AppTheme.text
        font: AppTextStyles.build(700, 18)
    }

    ListView {
        id: list
        objectName: "trackList"
        anchors.top: title.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        focus: true
        model: rowsModel
        keyNavigationEnabled: true
        boundsBehavior: Flickable.StopAtBounds

        Keys.onLeftPressed: column.leftRequested()
        Keys.onRightPressed: column.rightRequested()

        delegate: Item {
            id: tile

            required property int index
            required property string trackId
            required property string label
            required property bool marked

            objectName: "trackTile"
            width: ListView.view.width
            height: Math.max(44, text.implicitHeight + 16)
            focus: ListView.isCurrentItem

            Keys.onPressed: (event) => {
                if (ActivateKeys.isActivateKey(event.key)) {
                    event.accepted = true
                    if (!event.isAutoRepeat)
                        column.chosen(tile.trackId)
                }
            }

            Rectangle {
                anchors.fill: parent
                radius: 8
                color: tile.activeFocus ? Qt.rgba(1, 1, 1, 0.1) : (hover.hovered ? Qt.rgba(1, 1, 1, 0.05) : "transparent")
                border.width: 2
                border.color: tile.activeFocus ? AppTheme.accent : "transparent"
            }

            Text {
                id: text
                objectName: "trackLabel"
                anchors.left: parent.left
                anchors.right: check.left
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 10
                anchors.rightMargin: 8
                text: tile.label
                color: AppTheme.text
                font: AppTextStyles.build(400, 14)
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }

            AppIcon {
                id: check
                objectName: "trackCheck"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                visible: tile.marked
                width: visible ? 20 : 0
                name: "checkCircle"
                size: 20
                filled: true
                color: "#29B6F6"
                cutColor: AppTheme.surface
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: column.chosen(tile.trackId)
            }

            HoverHandler {
                id: hover
            }
        }
    }
}
