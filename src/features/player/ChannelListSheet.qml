import Telvora
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// The channel list sheet of the top bar's list button: every channel of the request's list, the
// playing one in the accent colour. Choosing a row closes the sheet and plays that channel.
Popup {
    id: sheet

    required property PlayerSession session
    readonly property alias list: list

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? parent.width : 0
    height: parent ? Math.round(parent.height * 0.6) : 0
    x: 0
    y: parent ? parent.height - height : 0
    padding: 0
    topPadding: 12

    function choose(row) {
        sheet.close()
        sheet.session.switchToListedChannel(row)
    }

    onOpened: {
        let current = 0
        const model = sheet.session.channels
        for (let i = 0; i < model.count; ++i) {
            if (model.get(i).streamId === sheet.session.currentChannelId) {
                current = i
                break
            }
        }
        list.currentIndex = current
        list.positionViewAtIndex(current, ListView.Center)
        list.forceActiveFocus(Qt.TabFocusReason)
    }

    background: Rectangle {
        color: AppTheme.surface
        radius: 20
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 20
            color: parent.color
        }
    }

    contentItem: ListView {
        id: list
        objectName: "channelListSheet"
        clip: true
        focus: true
        model: sheet.session.channels
        keyNavigationEnabled: true
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 0

        delegate: Item {
            id: row

            required property int index
            required property string streamId
            required property string name
            required property int number
            readonly property bool current: streamId === sheet.session.currentChannelId

            objectName: "channelListRow"
            width: ListView.view.width
            height: 48
            focus: ListView.isCurrentItem

            Keys.onPressed: (event) => {
                // The sheet holds the keys while open, so Space chooses here too.
                if (ActivateKeys.isActivateKey(event.key)) {
                    event.accepted = true
                    if (!event.isAutoRepeat)
                        sheet.choose(row.index)
                }
            }

            Rectangle {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                radius: 8
                color: row.activeFocus ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
                border.width: 2
                border.color: row.activeFocus ? AppTheme.accent : "transparent"
            }

            Text {
                objectName: "channelListName"
                anchors.fill: parent
                leftPadding: 24
                rightPadding: 24
                verticalAlignment: Text.AlignVCenter
                text: row.number > 0 ? row.number + " · " + row.name : row.name
                color: row.current ? "#29B6F6" : "white"
                font: AppTextStyles.build(row.current ? 700 : 400, 15)
                elide: Text.ElideRight
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: sheet.choose(row.index)
            }
        }
    }
}
