import Telvora
import QtQuick

// The shell's sidebar: the logo above the seven destinations, 260 units wide or 84 compact.
Rectangle {
    id: sidebar

    property bool compact: false
    property int currentIndex: 0
    property var labels: []
    readonly property var iconNames: ["home", "live", "movies", "series", "search", "favorites", "settings"]

    signal selected(int index)
    // Right from an item: the shell moves focus into the content.
    signal rightRequested(Item from)

    function itemAt(index) {
        return items.itemAt(index)
    }

    function hasFocusedItem() {
        for (let i = 0; i < items.count; ++i) {
            if (items.itemAt(i).activeFocus)
                return true
        }
        return false
    }

    function focusItem(index) {
        const target = items.itemAt(index)
        if (target)
            target.forceActiveFocus(Qt.OtherFocusReason)
    }

    width: compact ? 84 : 260
    color: AppTheme.surface
    clip: true

    Behavior on width { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

    Item {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: sidebar.compact ? 84 : 128

        AppLogo {
            anchors.centerIn: parent
            variant: sidebar.compact ? "mark" : "full"
            logoHeight: sidebar.compact ? 28 : 84
        }
    }

    Flickable {
        id: list
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        contentHeight: column.height + 24
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: sidebar.compact ? 10 : 14
            width: list.width - 2 * x
            spacing: 6

            Repeater {
                id: items
                model: sidebar.labels

                SidebarItem {
                    required property int index
                    required property string modelData

                    width: column.width
                    label: modelData
                    iconName: sidebar.iconNames[index]
                    current: index === sidebar.currentIndex
                    compact: sidebar.compact

                    onActivated: sidebar.selected(index)
                    onActiveFocusChanged: {
                        if (activeFocus) {
                            const top = y
                            const bottom = y + height
                            if (top < list.contentY)
                                list.contentY = top
                            else if (bottom > list.contentY + list.height)
                                list.contentY = bottom - list.height
                        }
                    }
                    Keys.onUpPressed: (event) => {
                        if (index > 0)
                            sidebar.focusItem(index - 1)
                        event.accepted = true
                    }
                    Keys.onDownPressed: (event) => {
                        if (index < sidebar.labels.length - 1)
                            sidebar.focusItem(index + 1)
                        event.accepted = true
                    }
                    Keys.onRightPressed: (event) => {
                        sidebar.rightRequested(this)
                        event.accepted = true
                    }
                }
            }
        }
    }
}
