import Telvora
import QtQuick

// "Continue Watching": what the user was watching, with its progress, and a button that asks
// to clear the whole history. A card plays its entry, but only while signed in.
HorizontalPosterRow {
    id: row

    property bool signedIn: false

    signal playRequested(int index)
    // The history button was pressed; focus should come back to it if the row stays.
    signal clearRequested(Item returnFocusTo)

    objectName: "continueWatchingRow"
    title: "Continue Watching"
    model: ContinueWatchingState.model

    AppIconButton {
        id: clearButton
        objectName: "removeHistoryButton"
        iconName: "deleteSweep"
        toolTipText: "Remove history"
        onClicked: row.clearRequested(row.visible ? clearButton : null)
    }

    delegate: PosterCard {
        required property int index
        required property var model

        objectName: "continueCard"
        width: row.itemWidth
        height: ListView.view ? ListView.view.height - 32 : 198
        title: model.title
        imageUrl: model.imageUrl || ""
        progress: model.progress
        placeholderIcon: "play"
        tapCallback: row.signedIn ? function () { row.playRequested(index) } : null
        focus: ListView.isCurrentItem
    }
}
