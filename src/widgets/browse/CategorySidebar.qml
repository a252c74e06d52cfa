import Telvora
import QtQuick

// The vertical list of categories beside a grid (live TV, movies, series, the player's channel
// switcher). Up and Down move between rows, Enter chooses one; a row shows its count in
// parentheses when `counts` knows it. With `scrollToSelected` the list starts with the selected
// row in view, centred, once per sidebar.
//   CategorySidebar {
//       categories: visibleCategories      // [{ id, name }]
//       selectedId: screen.selectedId
//       counts: counts.hasValue ? counts.counts : null
//       onCategorySelected: (category) => screen.chosenId = category.id
//   }
FocusScope {
    id: sidebar

    property var categories: []
    property string selectedId: ""
    // Category id -> count, or null while unknown.
    property var counts: null
    // null: the panel colour.
    property var backgroundColor: null
    property bool scrollToSelected: false
    readonly property real rowHeight: 44
    readonly property int selectedIndex: indexOf(selectedId)
    readonly property alias list: list
    // Set once the first non-empty list has been brought into view.
    property bool _initialScrollDone: false

    signal categorySelected(var category)

    function indexOf(id) {
        const items = sidebar.categories || []
        for (let i = 0; i < items.length; ++i) {
            if (items[i].id === id)
                return i
        }
        return -1
    }

    function labelFor(category) {
        const known = sidebar.counts && sidebar.counts[category.id] !== undefined
        return known ? category.name + " (" + sidebar.counts[category.id] + ")" : category.name
    }

    // Puts focus on the selected row (the first row when none is selected).
    function focusSelected() {
        if (list.count === 0)
            return false
        list.currentIndex = Math.max(0, sidebar.selectedIndex)
        list.positionViewAtIndex(list.currentIndex, ListView.Contain)
        list.forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    function _initialScroll() {
        if (!sidebar.scrollToSelected || sidebar._initialScrollDone || list.count === 0)
            return
        sidebar._initialScrollDone = true
        const position = sidebar.selectedIndex
        if (position <= 0)
            return
        Qt.callLater(function () {
            if (list.height <= 0)
                return
            const maxY = Math.max(0, list.contentHeight - list.height)
            list.contentY = Math.min(maxY, position * sidebar.rowHeight)
            const centred = Math.max(0, Math.min(maxY, position * sidebar.rowHeight
                                                        - (list.height - sidebar.rowHeight) / 2))
            centreAnimation.to = centred
            centreAnimation.restart()
        })
    }

    width: 280
    implicitWidth: 280
    onCategoriesChanged: _initialScroll()
    Component.onCompleted: _initialScroll()

    Rectangle {
        anchors.fill: parent
        color: sidebar.backgroundColor === null || sidebar.backgroundColor === undefined
               ? AppTheme.surface : sidebar.backgroundColor
    }

    NumberAnimation {
        id: centreAnimation
        target: list
        property: "contentY"
        duration: 150
        easing.type: Easing.OutCubic
    }

    ListView {
        id: list
        objectName: "categoryList"
        anchors.fill: parent
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        focus: true
        clip: true
        model: sidebar.categories
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: true
        highlightFollowsCurrentItem: false
        currentIndex: Math.max(0, sidebar.selectedIndex)
        onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)

        delegate: FocusableCard {
            id: row

            required property int index
            required property var modelData
            readonly property bool selected: modelData.id === sidebar.selectedId

            objectName: "categoryRow"
            width: ListView.view.width
            height: sidebar.rowHeight
            radius: 0
            autofocus: false
            focus: ListView.isCurrentItem
            color: selected ? Qt.rgba(0x1E / 255, 0x88 / 255, 0xE5 / 255, 0.16) : "transparent"
            tapCallback: function () { sidebar.categorySelected(row.modelData) }

            onActiveFocusChanged: {
                if (activeFocus && row.ListView.view.currentIndex !== row.index)
                    row.ListView.view.currentIndex = row.index
            }

            Text {
                objectName: "categoryLabel"
                anchors.fill: parent
                leftPadding: 18
                rightPadding: 12
                verticalAlignment: Text.AlignVCenter
                text: sidebar.labelFor(row.modelData)
                font: AppTextStyles.build(row.selected ? 600 : 400, 14)
                color: row.selected ? "#F5F7FA" : "#A7B3C8"
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
