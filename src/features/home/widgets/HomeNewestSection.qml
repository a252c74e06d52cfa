import Telvora
import QtQuick

// A "Recently Added" row by the state of its list: placeholders while it loads, a retry line
// when it failed, nothing when empty, else the row of the newest items.
Item {
    id: section

    property string title: ""
    // The list's watch element (VodItemsState or SeriesItemsState).
    property var listState: null
    // Rows of the list's model, newest first.
    property var rows: []
    property string imageRole: ""
    property string detailsRoute: ""
    readonly property bool failed: !!listState && !listState.loading && listState.hasError
    readonly property bool loading: !!listState && listState.loading
    readonly property bool shown: !!listState && !loading && !failed && rows.length > 0
    readonly property alias row: row

    function focusCurrent() {
        if (section.failed && placeholder.item) {
            placeholder.item.retryButton.forceActiveFocus(Qt.TabFocusReason)
            return true
        }
        return section.shown ? row.focusCurrent() : false
    }

    width: parent ? parent.width : 0
    visible: loading || failed || shown
    height: !visible ? 0 : shown ? row.implicitHeight : placeholder.height

    Loader {
        id: placeholder
        width: parent.width
        height: item ? item.implicitHeight : 0
        sourceComponent: section.loading ? loadingComponent : section.failed ? errorComponent : null
    }

    HorizontalPosterRow {
        id: row
        width: parent.width
        height: implicitHeight
        visible: section.shown
        title: section.title
        model: section.shown ? section.rows : []

        delegate: PosterCard {
            required property int index
            required property var modelData
            readonly property var item: section.listState.model.get(modelData)

            width: row.itemWidth
            height: ListView.view ? ListView.view.height - 32 : 198
            title: item.name || ""
            imageUrl: item[section.imageRole] || ""
            rating: item.rating
            placeholderIcon: "movies"
            tapCallback: function () { Router.push(section.detailsRoute, item) }
            infoActivates: true
            focus: ListView.isCurrentItem
        }
    }

    Component {
        id: loadingComponent
        Item {
            implicitHeight: shimmer.height
            ShimmerPosterGrid {
                id: shimmer
                x: 24
                width: Math.min(parent.width - 48, 3 * 132 + 2 * 14)
                columnCount: 3
                boxCount: 3
                cellRatio: 0.62
            }
        }
    }

    Component {
        id: errorComponent
        SectionLoadError {
            retryCallback: function () { section.listState.invalidate() }
        }
    }
}
