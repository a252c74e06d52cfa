import Telvora
import QtQuick

// The movies of one category, sorted; a card opens the movie's details above the screen, so
// Back returns to the same card, category and order.
SortedPosterGrid {
    id: vodGrid

    objectName: "vodGrid"

    property string categoryId: ""

    listState: movies
    imageRole: "posterUrl"
    placeholderIcon: "movies"
    emptyTitle: "No movies in this category"
    onChosen: (item) => {
        if (item)
            Router.push("/vod-details", item)
    }

    VodItemsState {
        id: movies
        categoryId: vodGrid.categoryId
    }
}
