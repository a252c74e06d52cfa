import Telvora
import QtQuick
import QtTest

// The grid's columns and spacing, the error state's focus, the sort menu, the search bar and
// the wheel-scrolling row.
Item {
    id: root
    width: 1200
    height: 800

    property var retries: 0
    property var backs: 0
    property var chosen: []
    property var edits: []

    Component {
        id: gridComponent
        ResponsivePosterGrid {
            width: 1200
            height: 700
            model: 30
            cellRatio: 0.62
            cardDelegate: PosterCard {
                title: "Item " + index
                tapCallback: function () {}
            }
        }
    }

    Component {
        id: errorComponent
        ErrorState {
            anchors.fill: parent
            message: "Couldn't reach the server. Check the address and your connection."
            retryCallback: function () { root.retries += 1 }
        }
    }

    Component {
        id: errorWithBackComponent
        ErrorState {
            anchors.fill: parent
            message: "The server took too long to respond."
            retryCallback: function () { root.retries += 1 }
            backCallback: function () { root.backs += 1 }
        }
    }

    Component {
        id: rowComponent
        HorizontalWheelScrollList {
            width: 600
            height: 200
            model: 10
            delegate: Rectangle {
                required property int index
                width: 120
                height: 160
                color: "gray"
            }
        }
    }

    Component {
        id: autofocusSearchComponent
        AppSearchBar {
            y: 400
            width: 400
            autofocus: true
        }
    }

    SortMenuButton {
        id: sortButton
        x: 1100
        y: 20
        currentOption: "rating"
        onChosen: (option) => root.chosen.push(option)
    }

    AppSearchBar {
        id: searchBar
        x: 20
        y: 20
        width: 500
        hint: "Search live TV, movies, series"
        onEdited: (text) => root.edits.push(text)
    }

    TestCase {
        id: test
        name: "BrowsingParts"
        when: windowShown

        function cardAt(grid, index) {
            grid.positionViewAtIndex(index, GridView.Contain)
            const cell = grid.itemAtIndex(index)
            verify(cell && cell.card, "card " + index)
            return cell.card
        }

        // A card's left, top, right and bottom in the grid's content, wherever it is scrolled.
        function box(grid, card) {
            const p = card.mapToItem(grid.contentItem, 0, 0)
            return { left: p.x, top: p.y, right: p.x + card.width, bottom: p.y + card.height }
        }

        function test_gridColumns_data() {
            return [
                { tag: "desktop: 6 columns", tv: false, columns: 6 },
                { tag: "tv: 4 columns", tv: true, columns: 4 },
            ]
        }

        function test_gridColumns(data) {
            const grid = createTemporaryObject(gridComponent, root, { tv: data.tv })
            compare(grid.columns, data.columns)
            const first = box(grid, cardAt(grid, 0))
            const second = box(grid, cardAt(grid, 1))
            const lastInRow = box(grid, cardAt(grid, data.columns - 1))
            const nextRow = box(grid, cardAt(grid, data.columns))
            compare(lastInRow.top, first.top)
            verify(nextRow.top > first.top)
            compare(nextRow.left, first.left)
            // 14 between columns, 20 between rows, every card in the cell ratio.
            fuzzyCompare(second.left - first.right, 14, 0.5)
            fuzzyCompare(nextRow.top - first.bottom, 20, 0.5)
            fuzzyCompare((first.right - first.left) / (first.bottom - first.top), 0.62, 0.005)
            // The columns are centred: as much room at the right as at the left.
            fuzzyCompare(first.left, grid.width - lastInRow.right, 1)
        }

        function test_gridColumnsDoNotFollowTheWidth() {
            const grid = createTemporaryObject(gridComponent, root, { width: 700 })
            compare(grid.columns, 6)
            compare(box(grid, cardAt(grid, 5)).top, box(grid, cardAt(grid, 0)).top)
            verify(box(grid, cardAt(grid, 6)).top > box(grid, cardAt(grid, 0)).top)
        }

        function test_gridArrowKeysMoveTheFocusedCard() {
            const grid = createTemporaryObject(gridComponent, root)
            grid.forceActiveFocus()
            const firstCard = cardAt(grid, 0)
            tryVerify(function () { return firstCard.activeFocus })
            keyClick(Qt.Key_Right)
            compare(grid.currentIndex, 1)
            verify(cardAt(grid, 1).focusShown)
            keyClick(Qt.Key_Down)
            compare(grid.currentIndex, 7)
            verify(cardAt(grid, 7).activeFocus)
            // The delegate reads its index.
            compare(cardAt(grid, 7).title, "Item 7")
        }

        function test_errorStateFocusesTryAgain() {
            root.retries = 0
            const state = createTemporaryObject(errorComponent, root)
            compare(findChild(state, "emptyStateTitle").text, "Something went wrong")
            compare(findChild(state, "emptyStateMessage").text,
                    "Couldn't reach the server. Check the address and your connection.")
            verify(!findChild(state, "backButton").visible)
            const retry = findChild(state, "retryButton")
            compare(retry.text, "Try again")
            tryVerify(function () { return retry.activeFocus }, 2000)
            keyClick(Qt.Key_Space)
            compare(root.retries, 1)
        }

        function test_errorStateWithBackShowsBothAndFocusesTryAgain() {
            root.retries = 0
            root.backs = 0
            const state = createTemporaryObject(errorWithBackComponent, root)
            const back = findChild(state, "backButton")
            const retry = findChild(state, "retryButton")
            tryVerify(function () { return retry.activeFocus }, 2000)
            verify(back.visible)
            compare(back.text, "Back")
            compare(back.variant, "outlined")
            // Side by side, "Back" first.
            compare(back.mapToItem(root, 0, 0).y, retry.mapToItem(root, 0, 0).y)
            verify(back.mapToItem(root, 0, 0).x < retry.mapToItem(root, 0, 0).x)
            keyClick(Qt.Key_Left)
            verify(back.activeFocus)
            keyClick(Qt.Key_Space)
            compare(root.backs, 1)
            compare(root.retries, 0)
        }

        function test_errorStateCreatedHiddenLeavesFocusAlone() {
            searchBar.field.forceActiveFocus()
            const state = createTemporaryObject(errorComponent, root, { visible: false })
            wait(50)
            verify(searchBar.field.activeFocus)
            verify(!findChild(state, "retryButton").activeFocus)
        }

        function test_sortMenuListsTheFourOrdersAndReportsTheChoice() {
            root.chosen = []
            mouseClick(sortButton)
            const menu = sortButton.menu
            tryVerify(function () { return menu.opened })
            compare(menu.count, 4)
            const labels = []
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i)
                labels.push(item.text)
                compare(item.height, 48)
                compare(item.current, i === 2)
            }
            compare(labels, ["Order in playlist", "By name", "By rating", "Recently Added"])
            // It opens on the current option; keys move and choose.
            tryVerify(function () { return menu.itemAt(2).activeFocus })
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryVerify(function () { return !menu.visible })
            compare(root.chosen, ["dateAdded"])
            // The screen keeps the option; the menu shows what it is given.
            mouseClick(sortButton)
            tryVerify(function () { return menu.opened })
            mouseClick(menu.itemAt(1))
            tryVerify(function () { return !menu.visible })
            compare(root.chosen, ["dateAdded", "name"])
            compare(sortButton.currentOption, "rating")
        }

        function test_searchBarReportsEditsAndClears() {
            root.edits = []
            searchBar.text = ""
            searchBar.field.forceActiveFocus()
            const clear = findChild(searchBar, "clearButton")
            verify(!clear.visible)
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            compare(root.edits, ["a", "ab"])
            verify(clear.visible)
            mouseClick(clear)
            compare(searchBar.text, "")
            compare(root.edits, ["a", "ab", ""])
            verify(!clear.visible)
        }

        function test_searchBarAutofocus() {
            const bar = createTemporaryObject(autofocusSearchComponent, root)
            verify(bar)
            tryVerify(function () { return bar.field.activeFocus })
        }

        function test_wheelScrollsTheRow() {
            const row = createTemporaryObject(rowComponent, root, { y: 300 })
            tryVerify(function () { return row.contentWidth > 0 })
            const start = row.contentX
            compare(start, row.minOffset)
            // The items sit inside the margins, where a focused item has room to grow.
            const first = row.itemAtIndex(0).mapToItem(row, 0, 0)
            compare(first.x, row.edgeMargin)
            compare(first.y, row.edgeMargin)
            // At the start, towards the start: nothing.
            mouseWheel(row, 100, 100, 0, 120)
            compare(row.contentX, start)
            // The other way: by the wheel's amount.
            mouseWheel(row, 100, 100, 0, -120)
            fuzzyCompare(row.contentX, start + 120, 0.5)
            // It stops at the end.
            for (let i = 0; i < 20; ++i)
                mouseWheel(row, 100, 100, 0, -120)
            fuzzyCompare(row.contentX, row.maxOffset, 0.5)
            verify(row.maxOffset > start + 120)
            mouseWheel(row, 100, 100, 0, -120)
            fuzzyCompare(row.contentX, row.maxOffset, 0.5)
        }
    }
}
