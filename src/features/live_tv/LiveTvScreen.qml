import Telvora
import QtQuick

// Live TV: the visible categories of the active account in a sidebar and the chosen category's
// channels beside it. Categories that parental control locks are left out altogether. Right
// from the sidebar enters the grid, Left from its first column or Escape comes back.
FocusScope {
    id: screen

    objectName: "liveTvScreen"

    // The category the user chose; undefined until then. Kept while its category is hidden, so
    // it comes back selected when it is visible again.
    property var chosenCategoryId: undefined
    readonly property var visibleCategories: {
        categories.count // recompute on every new list
        const locked = ParentalControlState.enabled ? ParentalControlState.lockedCategoryIds : []
        const out = []
        const model = categories.model
        for (let i = 0; i < model.count; ++i) {
            const category = model.get(i)
            if (locked.indexOf(category.id) < 0)
                out.push({ id: category.id, name: category.name })
        }
        return out
    }
    readonly property string selectedId: {
        const list = screen.visibleCategories
        if (list.length === 0)
            return ""
        if (screen.chosenCategoryId !== undefined) {
            for (let i = 0; i < list.length; ++i) {
                if (list[i].id === screen.chosenCategoryId)
                    return screen.chosenCategoryId
            }
        }
        return list[0].id
    }
    readonly property Item sidebar: bodyLoader.item ? bodyLoader.item.sidebar : null
    readonly property Item channelList: bodyLoader.item ? bodyLoader.item.channelList : null
    property string _profileId: ""

    function focusSidebar() {
        return screen.sidebar ? screen.sidebar.focusSelected() : false
    }

    // The shell's sidebar hands focus here: to the selected category.
    function takeFocusFromShell() {
        return focusSidebar()
    }

    Component.onCompleted: screen._profileId = ActiveSourceState.profile.id || ""

    // Another account starts at its own first category.
    Connections {
        target: ActiveSourceState
        function onChanged() {
            const id = ActiveSourceState.profile.id || ""
            if (id !== screen._profileId) {
                screen._profileId = id
                screen.chosenCategoryId = undefined
            }
        }
    }

    LiveCategoriesState {
        id: categories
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

    Item {
        id: body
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
                    onLeftRequested: screen.focusSidebar()
                    onBackRequested: screen.focusSidebar()
                }
            }
        }
    }
}
