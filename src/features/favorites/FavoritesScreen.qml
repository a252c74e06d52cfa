import Telvora
import QtQuick
import QtQuick.Controls.Basic

// Favorites: the user's favorites in three tabs by kind, each labelled with its count. A channel
// plays at once, a movie or a series opens its details; any of them can be removed here. The
// lists follow the stored favorites at once, so one removed on a details screen is gone when
// the user comes back. Left and Right move along the tabs, Down enters the page, Up from its top
// returns to the tabs.
FocusScope {
    id: screen

    objectName: "favoritesScreen"

    // The favorites split by kind, each in the favorites' order: maps of their roles.
    readonly property var favorites: {
        FavoritesState.count // every new list
        const out = { live: [], vod: [], series: [] }
        const model = FavoritesState.model
        for (let i = 0; i < model.count; ++i) {
            const ref = model.get(i)
            if (out[ref.kind])
                out[ref.kind].push(ref)
        }
        return out
    }
    property alias currentTab: tabs.currentIndex
    readonly property alias tabBar: tabs
    readonly property alias channelPage: channelPage
    readonly property alias moviePage: moviePage
    readonly property alias seriesPage: seriesPage
    readonly property var pages: [channelPage, moviePage, seriesPage]
    // The item that last had focus here (none once it is gone), for coming back to it.
    property Item _lastFocused: null

    // Plays a favorite channel; nothing without an active source.
    function play(ref) {
        return opener.play(ref)
    }

    // Opens a favorite movie or series; its details screen needs a source to load, not this.
    function open(ref) {
        return opener.open(ref)
    }

    // Removes a favorite, then keeps focus where it was: on the item that took its place, the
    // one before it at the end, or on the tabs when the page is now empty.
    function remove(ref, index) {
        const hadFocus = screen.pages[screen.currentTab].activeFocus
        const error = FavoritesState.toggle(ref)
        if (error.length > 0) {
            TransientMessages.show(error)
            return false
        }
        TransientMessages.show("Removed from Favorites", 2500)
        if (hadFocus)
            Qt.callLater(screen._refocus, screen.currentTab, index)
        return true
    }

    function _refocus(tab, index) {
        if (!screen.pages[tab].focusAt(index))
            tabs.focusCurrent()
    }

    function focusPage() {
        return screen.pages[screen.currentTab].focusCurrent()
    }

    function focusTabs() {
        return tabs.focusCurrent()
    }

    // Keyboard and remote start on the selected tab.
    Component.onCompleted: Qt.callLater(screen.focusTabs)

    onVisibleChanged: {
        if (visible)
            Qt.callLater(screen._focusIfLost)
    }

    // Back from a page above (details, the player) or another section: focus returns to the
    // item that last had it here, else to the selected tab.
    function _focusIfLost() {
        if (!screen.visible || screen.activeFocus)
            return
        const last = screen._lastFocused
        if (last && last.visible && screen._contains(last))
            last.forceActiveFocus(Qt.OtherFocusReason)
        if (!screen.activeFocus)
            screen.focusTabs()
    }

    function _contains(item) {
        for (let p = item; p; p = p.parent) {
            if (p === screen)
                return true
        }
        return false
    }

    Connections {
        target: screen.Window.window
        function onActiveFocusItemChanged() {
            const item = screen.Window.activeFocusItem
            if (item && screen._contains(item))
                screen._lastFocused = item
        }
    }

    MediaRefOpener {
        id: opener
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    Row {
        id: topBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 20
        anchors.leftMargin: App.isTv ? 32 : 16
        height: 48
        spacing: 12

        DesktopBackToHomeLeading {
            anchors.verticalCenter: parent.verticalCenter
        }

        AppText {
            objectName: "screenTitle"
            anchors.verticalCenter: parent.verticalCenter
            textStyle: "headlineLarge"
            text: "Favorites"
        }
    }

    AppTabBar {
        id: tabs
        objectName: "favoritesTabs"
        anchors.top: topBar.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.leftMargin: 24
        width: Math.min(parent.width - 48, 720)
        height: 48
        focus: true
        labels: ["Live TV (" + screen.favorites.live.length + ")",
                 "Movies (" + screen.favorites.vod.length + ")",
                 "Series (" + screen.favorites.series.length + ")"]
        Keys.onDownPressed: (event) => { event.accepted = screen.focusPage() }
    }

    Text {
        objectName: "removeHint"
        anchors.verticalCenter: tabs.verticalCenter
        anchors.left: tabs.right
        anchors.leftMargin: 24
        anchors.right: parent.right
        anchors.rightMargin: 24
        horizontalAlignment: Text.AlignRight
        visible: swipe.activeFocus
        text: "Delete removes the selected favorite"
        font: AppTextStyles.build(400, 12)
        color: AppTheme.mutedText
        elide: Text.ElideRight
    }

    SwipeView {
        id: swipe
        objectName: "favoritesPages"
        anchors.top: tabs.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        clip: true
        currentIndex: tabs.currentIndex
        onCurrentIndexChanged: tabs.currentIndex = currentIndex

        FavoriteChannelList {
            id: channelPage
            refs: screen.favorites.live
            onPlayRequested: (ref) => screen.play(ref)
            onRemoveRequested: (ref, index) => screen.remove(ref, index)
            onUpRequested: screen.focusTabs()
        }

        FavoritePosterGrid {
            id: moviePage
            objectName: "favoriteMovies"
            refs: screen.favorites.vod
            emptyTitle: "No favorite movies yet"
            onOpenRequested: (ref) => screen.open(ref)
            onRemoveRequested: (ref, index) => screen.remove(ref, index)
            onUpRequested: screen.focusTabs()
        }

        FavoritePosterGrid {
            id: seriesPage
            objectName: "favoriteSeries"
            refs: screen.favorites.series
            emptyTitle: "No favorite series yet"
            onOpenRequested: (ref) => screen.open(ref)
            onRemoveRequested: (ref, index) => screen.remove(ref, index)
            onUpRequested: screen.focusTabs()
        }
    }
}
