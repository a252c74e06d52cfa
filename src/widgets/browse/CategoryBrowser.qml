import Telvora
import QtQuick

// The body of a catalogue section: the categories that parental control does not hide in a
// sidebar, a divider, and the grid of the category shown. Placeholders while the categories
// load, the error with "Try again", or the section's empty state when no category is left.
// The category shown is the chosen one while it is visible, else the first; another account
// forgets the choice. Right from the sidebar enters the grid; the grid asks for `leftRequested`
// and `backRequested` to come back.
//   CategoryBrowser {
//       categoriesState: categories          // VodCategoriesState or SeriesCategoriesState
//       counts: counts.hasValue ? counts.counts : null
//       emptyIcon: "movies"; emptyTitle: "No movies found"
//       gridComponent: VodGrid {}            // takes categoryId, focusFirstCard(), leftRequested(), backRequested()
//   }
FocusScope {
    id: browser

    property var categoriesState: null
    property var counts: null
    property string emptyIcon: "movies"
    property string emptyTitle: ""
    property Component gridComponent: null

    // The category the user chose; undefined until then.
    property var chosenCategoryId: undefined
    readonly property alias visibleCategories: shownCategories.list
    readonly property alias selectedId: shownCategories.selectedId
    // The last category shown; kept while the body goes, so a grid never watches an empty id.
    property string shownCategoryId: ""
    onSelectedIdChanged: {
        if (selectedId !== "")
            shownCategoryId = selectedId
    }
    readonly property bool loading: !!categoriesState && categoriesState.loading
    readonly property bool failed: !!categoriesState && !loading && categoriesState.hasError
    readonly property bool shown: !!categoriesState && !loading && !failed && visibleCategories.length > 0
    readonly property Item sidebar: layoutLoader.item ? layoutLoader.item.sidebar : null
    readonly property Item grid: layoutLoader.item ? layoutLoader.item.grid : null
    property string _profileId: ""

    VisibleCategories {
        id: shownCategories
        source: browser.categoriesState
        chosenId: browser.chosenCategoryId
    }

    function focusSidebar() {
        return browser.sidebar ? browser.sidebar.focusSelected() : false
    }

    function focusGrid() {
        return browser.grid ? browser.grid.focusFirstCard() : false
    }

    // Focus on whatever the body shows first: the selected category, or "Try again".
    function focusBody() {
        if (browser.focusSidebar())
            return true
        if (errorLoader.item) {
            errorLoader.item.retryButton.forceActiveFocus(Qt.TabFocusReason)
            return true
        }
        return false
    }

    Component.onCompleted: {
        browser._profileId = ActiveSourceState.profile.id || ""
        if (selectedId !== "")
            shownCategoryId = selectedId
    }

    // Another account starts at its own first category; a refresh of the same one keeps it.
    Connections {
        target: ActiveSourceState
        function onChanged() {
            const id = ActiveSourceState.profile.id || ""
            if (id !== browser._profileId) {
                browser._profileId = id
                browser.chosenCategoryId = undefined
            }
        }
    }

    Loader {
        anchors.fill: parent
        anchors.margins: 24
        active: browser.loading
        sourceComponent: ShimmerPosterGrid {
            columnCount: 4
            boxCount: 12
            cellRatio: 0.62
        }
    }

    Loader {
        id: errorLoader
        anchors.fill: parent
        active: browser.failed
        focus: active
        sourceComponent: ErrorState {
            message: browser.categoriesState.error
            retryCallback: function () { browser.categoriesState.invalidate() }
        }
    }

    Loader {
        anchors.fill: parent
        active: !!browser.categoriesState && !browser.loading && !browser.failed
                && browser.visibleCategories.length === 0
        sourceComponent: EmptyState {
            iconName: browser.emptyIcon
            title: browser.emptyTitle
        }
    }

    Loader {
        id: layoutLoader
        anchors.fill: parent
        active: browser.shown
        focus: active

        sourceComponent: FocusScope {
            readonly property alias sidebar: sidebar
            readonly property alias grid: gridHolder.grid

            CategorySidebar {
                id: sidebar
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: 280
                focus: true
                categories: browser.visibleCategories
                selectedId: browser.selectedId
                counts: browser.counts
                onCategorySelected: (category) => browser.chosenCategoryId = category.id

                Keys.onRightPressed: (event) => {
                    event.accepted = browser.focusGrid()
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

            // Made with its category already set, so its list state never watches an empty id.
            Item {
                id: gridHolder
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.left: divider.right
                anchors.right: parent.right

                property Item grid: null

                Component.onCompleted: {
                    if (!browser.gridComponent)
                        return
                    const made = browser.gridComponent.createObject(gridHolder, { categoryId: browser.shownCategoryId })
                    made.anchors.fill = gridHolder
                    made.categoryId = Qt.binding(function () { return browser.shownCategoryId })
                    made.leftRequested.connect(browser.focusSidebar)
                    made.backRequested.connect(browser.focusSidebar)
                    gridHolder.grid = made
                }
            }
        }
    }
}
