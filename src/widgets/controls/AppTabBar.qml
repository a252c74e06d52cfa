import Telvora
import QtQuick
import QtQuick.Controls.Basic

// A row of equal tabs with an accent line under the selected one. Left and Right move along the
// tabs and select them, as a tab bar does; a click selects too. Focus shows an accent ring.
//   AppTabBar { labels: ["Live TV (3)", "Movies (0)"]; currentIndex: 0 }
FocusScope {
    id: bar

    property var labels: []
    property int currentIndex: 0
    readonly property int count: repeater.count

    // The tab at `index`, or null.
    function tabAt(index) {
        return repeater.itemAt(index)
    }

    // Focus on the selected tab.
    function focusCurrent() {
        const tab = repeater.itemAt(bar.currentIndex)
        if (!tab)
            return false
        tab.forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    function select(index) {
        if (index < 0 || index >= repeater.count)
            return
        bar.currentIndex = index
        if (bar.activeFocus)
            bar.focusCurrent()
    }

    implicitWidth: 480
    implicitHeight: 48

    Keys.onLeftPressed: (event) => {
        event.accepted = bar.currentIndex > 0
        bar.select(bar.currentIndex - 1)
    }
    Keys.onRightPressed: (event) => {
        event.accepted = bar.currentIndex < repeater.count - 1
        bar.select(bar.currentIndex + 1)
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: AppTheme.outline
    }

    Row {
        anchors.fill: parent

        Repeater {
            id: repeater
            model: bar.labels

            AbstractButton {
                id: tab

                required property int index
                required property var modelData
                readonly property bool selected: bar.currentIndex === index

                objectName: "tab" + index
                width: repeater.count > 0 ? bar.width / repeater.count : 0
                height: bar.height
                text: String(modelData)
                focus: selected
                focusPolicy: Qt.StrongFocus
                activeFocusOnTab: selected
                hoverEnabled: true
                Accessible.role: Accessible.PageTab
                onClicked: bar.select(index)

                HoverHandler { cursorShape: Qt.PointingHandCursor }

                contentItem: Text {
                    text: tab.text
                    font: AppTextStyles.titleMedium
                    color: tab.selected ? AppTheme.text : AppTheme.secondaryText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }

                background: Item {
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 3
                        radius: 10
                        color: tab.hovered ? Qt.rgba(1, 1, 1, 0.04) : "transparent"
                        border.width: tab.activeFocus ? 2 : 0
                        border.color: AppTheme.accent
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
    }
}
