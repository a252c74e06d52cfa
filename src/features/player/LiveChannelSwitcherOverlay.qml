import Telvora
import QtQuick

// The live channel switcher over the picture: the account's live categories (those parental
// control hides left out) beside the chosen category's channels, the playing one focused in the
// middle. Arrows move between rows and lists, Enter chooses; a back request closes it.
FocusScope {
    id: switcher

    objectName: "channelSwitcher"
    // A layer over everything below it: while shown, focus belongs inside it.
    readonly property bool modalLayer: true

    // The playing channel's category (undefined without a channel) and id.
    property var initialCategoryId: undefined
    property string currentChannelId: ""
    property var chosenCategoryId: initialCategoryId
    readonly property alias visibleCategories: shownCategories.list
    readonly property alias selectedId: shownCategories.selectedId
    readonly property Item sidebar: body.item ? body.item.sidebar : null
    readonly property Item channelList: body.item ? body.item.channelList : null

    // A channel was chosen: the row of a live channel list model.
    signal channelChosen(var model, int row)

    LiveCategoriesState {
        id: categories
    }

    VisibleCategories {
        id: shownCategories
        source: categories
        chosenId: switcher.chosenCategoryId
    }

    LiveCategoryCountsState {
        id: liveCounts
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.55)
    }

    // Taps on the dimmed picture do not reach the player underneath.
    MouseArea {
        anchors.fill: parent
    }

    AppBusyIndicator {
        anchors.centerIn: parent
        visible: categories.loading
        color: "white"
    }

    Text {
        anchors.centerIn: parent
        visible: !categories.loading && categories.hasError
        text: categories.error
        color: Qt.rgba(1, 1, 1, 0.7)
        font: AppTextStyles.bodyMedium
    }

    Loader {
        id: body
        anchors.fill: parent
        active: !categories.loading && !categories.hasError && switcher.visibleCategories.length > 0
        focus: true

        sourceComponent: FocusScope {
            readonly property alias sidebar: sidebar
            readonly property alias channelList: channelList

            CategorySidebar {
                id: sidebar
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: 220
                backgroundColor: Qt.rgba(0, 0, 0, 0.35)
                scrollToSelected: true
                categories: switcher.visibleCategories
                selectedId: switcher.selectedId
                counts: liveCounts.hasValue ? liveCounts.counts : null
                onCategorySelected: (category) => switcher.chosenCategoryId = category.id

                Keys.onRightPressed: (event) => {
                    event.accepted = channelList.focusRow(channelList.list.currentIndex)
                }
            }

            SwitcherChannelList {
                id: channelList
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.left: sidebar.right
                width: 280
                focus: true
                categoryId: switcher.selectedId
                currentChannelId: switcher.currentChannelId
                onChannelChosen: (model, row) => switcher.channelChosen(model, row)
                onLeftRequested: sidebar.focusSelected()
                onInitialFocusMissed: sidebar.focusSelected()
            }
        }
    }
}
