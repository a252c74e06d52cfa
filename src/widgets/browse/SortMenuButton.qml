import Telvora
import QtQuick
import QtQuick.Controls.Basic

// A sort icon button ("Sort") that opens the four sort orders; the current one carries a check
// mark. Choosing a row emits `chosen` with that option; the screen keeps the option.
AppIconButton {
    id: button

    // One of ContentSort.options: "playlistOrder", "name", "rating", "dateAdded".
    property string currentOption: ContentSort.defaultOption
    readonly property alias menu: menu

    signal chosen(string option)

    iconName: "sort"
    toolTipText: "Sort"
    onClicked: menu.open()

    Menu {
        id: menu
        y: button.height + 4
        x: button.width - width
        width: 240
        padding: 6
        modal: false
        focus: true

        onAboutToShow: currentIndex = Math.max(0, ContentSort.options.indexOf(button.currentOption))
        onOpened: {
            const item = itemAt(currentIndex)
            if (item)
                item.forceActiveFocus()
        }

        background: Rectangle {
            implicitWidth: 240
            radius: 12
            color: AppTheme.raisedSurface
            border.width: 1
            border.color: AppTheme.outline
        }

        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 140 } }
        exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 140 } }

        SortRow { option: "playlistOrder" }
        SortRow { option: "name" }
        SortRow { option: "rating" }
        SortRow { option: "dateAdded" }
    }

    // One row: a narrow check column (empty unless current, so the labels line up), the label.
    component SortRow: MenuItem {
        id: sortRow

        property string option: ""
        readonly property bool current: option === button.currentOption

        objectName: "sortOption_" + option
        text: ContentSort.label(option)
        height: 48
        leftPadding: 8
        rightPadding: 12
        hoverEnabled: true
        Keys.onReturnPressed: triggered()
        Keys.onEnterPressed: triggered()
        onTriggered: {
            menu.close()
            button.chosen(option)
        }

        contentItem: Row {
            spacing: 8

            Item {
                width: 24
                height: parent.height
                AppIcon {
                    anchors.centerIn: parent
                    visible: sortRow.current
                    name: "check"
                    size: 20
                    color: AppTheme.accent
                }
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: sortRow.text
                font: AppTextStyles.bodyLarge
                color: sortRow.current ? AppTheme.text : AppTheme.secondaryText
            }
        }

        background: Rectangle {
            radius: 8
            color: sortRow.highlighted || sortRow.hovered || sortRow.activeFocus ? AppTheme.highlight : "transparent"
            border.width: sortRow.activeFocus ? 2 : 0
            border.color: AppTheme.accent
        }
    }
}
