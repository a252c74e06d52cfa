import Telvora
import QtQuick

// The series of one category, sorted; a card opens the series' details above the screen, so
// Back returns to the same card, category and order.
SortedPosterGrid {
    id: seriesGrid

    objectName: "seriesGrid"

    property string categoryId: ""

    listState: series
    imageRole: "coverUrl"
    placeholderIcon: "series"
    emptyTitle: "No series in this category"
    onChosen: (item) => {
        if (item)
            Router.push("/series-details", item)
    }

    SeriesItemsState {
        id: series
        categoryId: seriesGrid.categoryId
    }
}
