import Telvora
import QtQuick

// Movies: the visible movie categories in a sidebar and the chosen category's posters beside
// it, in the order chosen with the sort button (newest first at the start). The category and
// the order live as long as the screen. Up from the top of the sidebar or the grid reaches the
// sort button; Down from it returns to the grid.
FocusScope {
    id: screen

    objectName: "vodScreen"

    property string sortOption: ContentSort.defaultOption
    readonly property alias browser: browser
    readonly property alias sortButton: sortButton
    readonly property string selectedId: browser.selectedId
    readonly property Item sidebar: browser.sidebar
    readonly property Item grid: browser.grid

    // The shell's sidebar hands focus here: to the selected category.
    function takeFocusFromShell() {
        return browser.focusBody()
    }

    // A remote's Menu key: the sort menu.
    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Menu || event.isAutoRepeat || !sortButton.visible)
            return
        event.accepted = true
        sortButton.forceActiveFocus(Qt.TabFocusReason)
        sortButton.menu.open()
    }

    Keys.onUpPressed: (event) => {
        sortButton.forceActiveFocus(Qt.TabFocusReason)
        event.accepted = true
    }

    VodCategoriesState {
        id: categories
    }

    VodCategoryCountsState {
        id: counts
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
        anchors.right: sortButton.left
        anchors.topMargin: 20
        anchors.leftMargin: 24
        height: 48
        verticalAlignment: Text.AlignVCenter
        text: "Movies"
        font: AppTextStyles.headlineMedium
        color: AppTheme.text
    }

    SortMenuButton {
        id: sortButton
        objectName: "sortButton"
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: title.verticalCenter
        currentOption: screen.sortOption
        onChosen: (option) => screen.sortOption = option
        Keys.onDownPressed: (event) => {
            event.accepted = browser.focusGrid() || browser.focusBody()
        }
    }

    CategoryBrowser {
        id: browser
        anchors.top: title.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        focus: true
        categoriesState: categories
        counts: counts.hasValue ? counts.counts : null
        emptyIcon: "movies"
        emptyTitle: "No movies found"
        gridComponent: Component {
            VodGrid {
                sortOption: screen.sortOption
            }
        }
    }
}
