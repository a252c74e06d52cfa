import Telvora
import QtQuick
import QtQuick.Controls.Basic

// The two tabs above the forms, "Xtream Codes" and "Playlist (M3U)". Left and Right move along
// them and select, as a tab bar does; Select/Enter select the focused one.
Row {
    id: bar

    property int currentIndex: 0
    property bool compact: false
    // Where Down leads from either tab.
    property Item below: null

    readonly property alias xtreamTab: xtreamTab
    readonly property alias playlistTab: playlistTab

    signal tabChosen(int index)
    signal upPressed()

    function focusCurrent() {
        (currentIndex === 0 ? xtreamTab : playlistTab).forceActiveFocus()
    }

    objectName: "tabs"

    Tab {
        id: xtreamTab
        objectName: "xtreamTab"
        text: "Xtream Codes"
        index: 0
    }

    Tab {
        id: playlistTab
        objectName: "playlistTab"
        text: "Playlist (M3U)"
        index: 1
    }

    component Tab: AbstractButton {
        id: tab

        property int index: 0
        readonly property bool selected: bar.currentIndex === index

        width: bar.width / 2
        height: bar.compact ? 40 : 46
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        onClicked: bar.tabChosen(index)
        KeyNavigation.down: bar.below
        Keys.onUpPressed: bar.upPressed()

        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) {
                bar.tabChosen(index)
                event.accepted = true
            }
        }
        Keys.onLeftPressed: {
            bar.tabChosen(0)
            xtreamTab.forceActiveFocus()
        }
        Keys.onRightPressed: {
            bar.tabChosen(1)
            playlistTab.forceActiveFocus()
        }

        HoverHandler { cursorShape: Qt.PointingHandCursor }

        contentItem: Text {
            text: tab.text
            font: bar.compact ? AppTextStyles.build(600, 13) : AppTextStyles.titleMedium
            color: tab.selected ? AppTheme.text : AppTheme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }

        background: Item {
            Rectangle {
                anchors.fill: parent
                anchors.margins: 2
                radius: 10
                color: tab.hovered ? Qt.rgba(1, 1, 1, 0.04) : "transparent"
                border.width: tab.activeFocus ? 2 : 0
                border.color: AppTheme.accent
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: AppTheme.outline
            }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                width: parent.width * 0.6
                height: 3
                radius: 1.5
                color: AppTheme.accent
                opacity: tab.selected ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 140 } }
            }
        }
    }
}
