import Telvora
import QtQuick

// Home's three large entries, Live TV, Movies and Series, side by side: each with its count
// once its list has loaded, and a picture from it (the first channel's logo, the newest
// movie's poster, the newest series' cover), never one of a category parental control hides.
Row {
    id: tiles

    // The three lists' watch elements.
    property var liveState: null
    property var moviesState: null
    property var seriesState: null
    property bool liveLoaded: false
    property bool moviesLoaded: false
    property bool seriesLoaded: false
    // Rows of the movie and series models, newest first.
    property var newestMovies: []
    property var newestSeries: []

    readonly property real tileWidth: (width - 2 * spacing) / 3

    function focusCurrent() {
        liveTile.forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    spacing: 18

    QuickAccessTile {
        id: liveTile
        objectName: "liveTile"
        width: tiles.tileWidth
        height: 150
        iconName: "live"
        title: "Live TV"
        subtitle: tiles.liveLoaded ? TextFormats.pluralize(tiles.liveState.count, "channel", "") : ""
        imageUrl: {
            if (!tiles.liveState)
                return ""
            tiles.liveState.count // recompute on every new list
            return tiles.liveLoaded
                   ? BrowseActions.firstChannelLogo(tiles.liveState.model, ParentalControlState.hiddenCategoryIds) : ""
        }
        gradientStart: "#0D47A1"
        gradientEnd: "#1E88E5"
        tapCallback: function () { Router.go("/live") }
        KeyNavigation.right: moviesTile
    }

    QuickAccessTile {
        id: moviesTile
        objectName: "moviesTile"
        width: tiles.tileWidth
        height: 150
        iconName: "movies"
        title: "Movies"
        subtitle: tiles.moviesLoaded ? TextFormats.pluralize(tiles.moviesState.count, "movie", "") : ""
        imageUrl: tiles.moviesLoaded && tiles.newestMovies.length > 0
                  ? (tiles.moviesState.model.get(tiles.newestMovies[0]).posterUrl || "") : ""
        gradientStart: "#1565C0"
        gradientEnd: "#29B6F6"
        tapCallback: function () { Router.go("/vod") }
        KeyNavigation.left: liveTile
        KeyNavigation.right: seriesTile
    }

    QuickAccessTile {
        id: seriesTile
        objectName: "seriesTile"
        width: tiles.tileWidth
        height: 150
        iconName: "series"
        title: "Series"
        subtitle: tiles.seriesLoaded ? TextFormats.pluralize(tiles.seriesState.count, "series", "series") : ""
        imageUrl: tiles.seriesLoaded && tiles.newestSeries.length > 0
                  ? (tiles.seriesState.model.get(tiles.newestSeries[0]).coverUrl || "") : ""
        gradientStart: "#0277BD"
        gradientEnd: "#4FC3F7"
        tapCallback: function () { Router.go("/series") }
        KeyNavigation.left: moviesTile
    }
}
