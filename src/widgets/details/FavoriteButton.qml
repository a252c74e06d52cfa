import Telvora
import QtQuick

// "In Favorites" with a filled red heart, or "Add to Favorites" with an outlined one; pressing
// it toggles the item. The label follows the stored list, so it changes as soon as the toggle
// is written. A failed write shows its error as a transient message.
AppButton {
    id: button

    objectName: "favoriteButton"

    // The item as a favorite (its roles as FavoritesState.toggle reads them).
    property var favoriteRef: ({})
    readonly property bool isFavorite: favorite.value

    variant: "outlined"
    text: isFavorite ? "In Favorites" : "Add to Favorites"
    icon.source: AppIcons.url("favorites", isFavorite ? "#E5484D" : AppTheme.text, 2, isFavorite, "#E5484D")
    onClicked: {
        const error = FavoritesState.toggle(button.favoriteRef)
        if (error && error.length > 0)
            TransientMessages.show(error)
    }

    IsFavoriteState {
        id: favorite
        key: button.favoriteRef.favoriteKey || ""
    }
}
