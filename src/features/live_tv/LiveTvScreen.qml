import Telvora
import QtQuick
import QtQuick.Window

// Live TV: the visible categories of the active account in a sidebar and the chosen category's
// channels beside it. Categories that parental control locks are left out altogether. Right
// from the sidebar enters the grid, Left from its first column or Escape comes back. The
// "Guide" button in the title bar (Up from the lists) opens the selected category's programme
// guide in place of the lists; Escape there comes back.
FocusScope {
    id: screen

    objectName: "liveTvScreen"

    // The category the user chose; undefined until then. Kept while its category is hidden, so
    // it comes back selected when it is visible again.
    property var chosenCategoryId: undefined
    readonly property alias visibleCategories: shownCategories.list
    readonly property alias selectedId: shownCategories.selectedId
    readonly property Item sidebar: bodyLoader.item ? bodyLoader.item.sidebar : null
    readonly property Item channelList: bodyLoader.item ? bodyLoader.item.channelList : null
    readonly property Item guideView: guideLoader.item
    readonly property alias guideButton: guideButton
    property bool guideOpen: false
    readonly property string selectedName: {
        const list = screen.visibleCategories
        for (let i = 0; i < list.length; ++i) {
            if (list[i].id === screen.selectedId)
                return list[i].name
        }
        return ""
    }
    property string _profileId: ""

    function openGuide() {
        screen.guideOpen = true
        guideLoader.forceActiveFocus(Qt.TabFocusReason)
    }

    function closeGuide() {
        screen.guideOpen = false
        if (!focusSidebar())
            guideButton.forceActiveFocus(Qt.TabFocusReason)
    }

    function focusSidebar() {
        return screen.sidebar ? screen.sidebar.focusSelected() : false
    }

    // The shell's sidebar hands focus here: to the selected category.
    function takeFocusFromShell() {
        return focusSidebar()
    }

    // Back from the player: focus on the card of the channel it showed last (after zapping,
    // perhaps in another category), scrolled into view.
    property bool _playerOpened: false
    Connections {
        target: Router
        enabled: screen._playerOpened
        function onNavigated() {
            if (Router.location.indexOf("/player/") !== 0)
                Qt.callLater(screen._focusLastPlayed)
        }
    }

    function _focusLastPlayed() {
        if (!screen._playerOpened)
            return
        screen._playerOpened = false
        const id = PlayerLauncher.lastLiveChannelId
        if (id.length === 0 || screen.guideOpen || !screen.channelList)
            return
        const category = PlayerLauncher.lastLiveCategoryId
        if (category.length > 0 && category !== screen.selectedId
                && screen.visibleCategories.some(c => c.id === category))
            screen.chosenCategoryId = category
        screen.channelList.focusChannel(id)
    }

    Component.onCompleted: {
        screen._profileId = ActiveSourceState.profile.id || ""
        screen._takeGuideRequest()
    }

    // The live player's Guide key: this category's guide, once the lists are there.
    property bool _guideWanted: false

    function _takeGuideRequest() {
        if (!LiveTvRequests.guidePending)
            return
        const id = LiveTvRequests.takeGuide()
        if (id !== undefined && id !== null && id !== "")
            screen.chosenCategoryId = id
        screen._guideWanted = true
        screen._openWantedGuide()
    }

    function _openWantedGuide() {
        if (!screen._guideWanted || !bodyLoader.active)
            return
        screen._guideWanted = false
        if (!screen.guideOpen)
            screen.openGuide()
        else
            guideLoader.forceActiveFocus(Qt.TabFocusReason)
    }

    Connections {
        target: LiveTvRequests
        function onGuideRequested() { screen._takeGuideRequest() }
    }

    // A channel number typed here: while it is typed the catcher holds focus, so Enter and Back
    // end it instead of reaching the card; then the channel's category opens with its card (or
    // its guide row) focused, or focus goes back where it was.
    property Item _focusBeforeNumber: null

    function _endNumber() {
        const before = screen._focusBeforeNumber
        screen._focusBeforeNumber = null
        if (numberCatcher.activeFocus && before)
            before.forceActiveFocus(Qt.OtherFocusReason)
    }

    function goToNumber(number) {
        const channel = numbers.find(number)
        if (channel.streamId === undefined) {
            screen._endNumber()
            TransientMessages.show("No channel " + number)
            return
        }
        screen._focusBeforeNumber = null
        screen.chosenCategoryId = channel.categoryId
        if (screen.guideOpen && screen.guideView) {
            guideLoader.forceActiveFocus(Qt.OtherFocusReason)
            screen.guideView.focusChannel(channel.streamId)
        } else if (screen.channelList) {
            // The category's sidebar row until its card is there.
            screen.focusSidebar()
            screen.channelList.focusChannel(channel.streamId)
        }
    }

    ChannelNumberEntry {
        id: numberEntry
        onEntered: (number) => screen.goToNumber(number)
    }

    ChannelNumberLookup {
        id: numbers
        hiddenCategoryIds: ParentalControlState.enabled ? ParentalControlState.lockedCategoryIds : []
    }

    Item {
        id: numberCatcher
        objectName: "liveTvNumberCatcher"
        Keys.onPressed: (event) => {
            event.accepted = true
            if (!numberEntry.handleKey(event.key, event.isAutoRepeat))
                numberEntry.cancel() // any other key drops the number
            if (!numberEntry.active && screen._focusBeforeNumber)
                screen._endNumber()
        }
        onActiveFocusChanged: if (!activeFocus) numberEntry.cancel()
    }

    ChannelNumberBox {
        objectName: "liveTvNumberBox"
        anchors.topMargin: 84 // below the title bar
        text: numberEntry.text
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Guide && !event.isAutoRepeat && bodyLoader.active) {
            event.accepted = true
            if (!screen.guideOpen)
                screen.openGuide()
            return
        }
        if (numberEntry.digitOfKey(event.key) < 0 || event.isAutoRepeat || !bodyLoader.active)
            return
        event.accepted = true
        screen._focusBeforeNumber = screen.Window.activeFocusItem
        numberEntry.handleKey(event.key, false)
        numberCatcher.forceActiveFocus(Qt.OtherFocusReason)
    }

    Keys.onUpPressed: (event) => {
        if (screen.guideOpen)
            return
        guideButton.forceActiveFocus(Qt.TabFocusReason)
        event.accepted = true
    }

    // Another account starts at its own first category.
    Connections {
        target: ActiveSourceState
        function onChanged() {
            const id = ActiveSourceState.profile.id || ""
            if (id !== screen._profileId) {
                screen._profileId = id
                screen.chosenCategoryId = undefined
                screen.guideOpen = false
            }
        }
    }

    LiveCategoriesState {
        id: categories
    }

    VisibleCategories {
        id: shownCategories
        source: categories
        chosenId: screen.chosenCategoryId
    }

    LiveCategoryCountsState {
        id: liveCounts
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    Text {
        id: title
        objectName: "screenTitle"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.topMargin: 20
        anchors.leftMargin: 24
        height: 48
        verticalAlignment: Text.AlignVCenter
        text: "Live TV"
        font: AppTextStyles.headlineMedium
        color: AppTheme.text
    }

    AppButton {
        id: guideButton
        objectName: "guideButton"
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: title.verticalCenter
        variant: "outlined"
        text: screen.guideOpen ? "Close guide" : "Guide"
        topPadding: 10
        bottomPadding: 10
        enabled: bodyLoader.active
        onClicked: toggle()

        function toggle() {
            if (screen.guideOpen)
                screen.closeGuide()
            else
                screen.openGuide()
        }
        Keys.onDownPressed: (event) => {
            if (screen.guideOpen)
                guideLoader.forceActiveFocus(Qt.TabFocusReason)
            else
                screen.focusSidebar()
            event.accepted = true
        }
    }

    Loader {
        id: guideLoader
        anchors.fill: body
        active: screen.guideOpen && bodyLoader.active
        focus: active
        z: 1
        sourceComponent: GuideView {
            focus: true
            categoryId: screen.selectedId
            categoryName: screen.selectedName
            onBackRequested: screen.closeGuide()
        }
    }

    Item {
        id: body
        visible: !screen.guideOpen
        anchors.top: title.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right

        Loader {
            anchors.fill: parent
            anchors.margins: 24
            active: categories.loading
            sourceComponent: ShimmerListTiles {}
        }

        Loader {
            anchors.fill: parent
            active: !categories.loading && categories.hasError
            focus: active
            sourceComponent: ErrorState {
                message: categories.error
                retryCallback: function () { categories.invalidate() }
            }
        }

        Loader {
            anchors.fill: parent
            active: !categories.loading && !categories.hasError && screen.visibleCategories.length === 0
            sourceComponent: EmptyState {
                iconName: "live"
                title: "No channels found"
                message: "This account doesn't have any live channels."
            }
        }

        Loader {
            id: bodyLoader
            anchors.fill: parent
            active: !categories.loading && !categories.hasError && screen.visibleCategories.length > 0
            focus: active
            onActiveChanged: Qt.callLater(screen._openWantedGuide)

            sourceComponent: FocusScope {
                readonly property alias sidebar: sidebar
                readonly property alias channelList: channelList

                CategorySidebar {
                    id: sidebar
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    width: 280
                    focus: true
                    categories: screen.visibleCategories
                    selectedId: screen.selectedId
                    counts: liveCounts.hasValue ? liveCounts.counts : null
                    onCategorySelected: (category) => screen.chosenCategoryId = category.id

                    Keys.onRightPressed: (event) => {
                        event.accepted = channelList.focusFirstCard()
                    }
                }

                Rectangle {
                    id: divider
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.left: sidebar.right
                    width: 1
                    color: AppTheme.outline
                }

                ChannelList {
                    id: channelList
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.left: divider.right
                    anchors.right: parent.right
                    categoryId: screen.selectedId
                    onPlayed: screen._playerOpened = true
                    onLeftRequested: screen.focusSidebar()
                    onBackRequested: screen.focusSidebar()
                }
            }
        }
    }
}
