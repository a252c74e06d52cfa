import Telvora
import QtQuick

// The favorite channels as a list of tiles, a remove button beside each. Up and Down move along
// the list (Up from the first row leaves it), Right reaches a row's remove button, Enter plays
// the channel and Delete removes it.
FocusScope {
    id: page

    objectName: "favoriteChannels"

    // The live favorites, as maps of their roles, in the favorites' order.
    property var refs: []
    readonly property alias list: list

    signal playRequested(var ref)
    signal removeRequested(var ref, int index)
    // Up from the first row.
    signal upRequested()

    // Focus on the row at `index` (clamped); false when the list is empty.
    function focusAt(index) {
        if (page.refs.length === 0)
            return false
        list.currentIndex = Math.max(0, Math.min(index, page.refs.length - 1))
        list.forceActiveFocus(Qt.TabFocusReason)
        if (list.currentItem)
            list.currentItem.focusTile()
        return true
    }

    function focusCurrent() {
        return focusAt(list.currentIndex)
    }

    Loader {
        anchors.fill: parent
        active: page.refs.length === 0
        sourceComponent: EmptyState {
            objectName: "noFavoriteChannels"
            iconName: "live"
            title: "No favorite channels yet"
        }
    }

    ListView {
        id: list
        objectName: "favoriteChannelList"
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        visible: page.refs.length > 0
        focus: true
        model: page.refs
        spacing: 8
        clip: true
        topMargin: 10
        bottomMargin: 16
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: true
        highlightFollowsCurrentItem: false
        currentIndex: 0

        onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)

        Keys.onUpPressed: (event) => {
            if (list.currentIndex > 0) {
                event.accepted = false
                return
            }
            event.accepted = true
            page.upRequested()
        }

        delegate: FocusScope {
            id: row

            required property int index
            required property var modelData

            function focusTile() {
                tile.forceActiveFocus(Qt.TabFocusReason)
            }

            function remove() {
                page.removeRequested(row.modelData, row.index)
            }

            // Room at the ends for the enlarged focused tile.
            x: 8
            width: list.width - 16
            height: 68
            z: activeFocus ? 2 : 0
            focus: ListView.isCurrentItem

            onActiveFocusChanged: {
                if (activeFocus && list.currentIndex !== index)
                    list.currentIndex = index
            }

            MediaRefTile {
                id: tile
                objectName: "favoriteChannelTile"
                anchors.left: parent.left
                anchors.right: removeButton.left
                anchors.rightMargin: 12
                height: parent.height
                focus: true
                mediaRef: row.modelData
                tapCallback: function () { page.playRequested(row.modelData) }
                KeyNavigation.right: removeButton
                Keys.onDeletePressed: row.remove()
            }

            AppIconButton {
                id: removeButton
                objectName: "removeFavoriteButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                diameter: 44
                iconName: "delete"
                iconColor: AppTheme.secondaryText
                toolTipText: "Remove from Favorites"
                KeyNavigation.left: tile
                Keys.onDeletePressed: row.remove()
                onClicked: row.remove()
            }
        }
    }
}
