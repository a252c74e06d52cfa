import Telvora
import QtQuick

// Series: built as the movies screen, with series in place of movies. A playlist account has
// no seasons or episodes, so it gets an explanation instead of a catalogue, and nothing of the
// series catalogue is watched.
FocusScope {
    id: screen

    objectName: "seriesScreen"

    property string sortOption: ContentSort.defaultOption
    // Without any account (while signing out) the screen acts as for Xtream Codes.
    readonly property bool playlistAccount: ActiveSourceState.signedIn && ActiveSourceState.isM3u
    readonly property Item browser: catalogueLoader.item ? catalogueLoader.item.browser : null
    readonly property Item sortButton: sortButton
    readonly property string selectedId: browser ? browser.selectedId : ""
    readonly property Item sidebar: browser ? browser.sidebar : null
    readonly property Item grid: browser ? browser.grid : null

    function takeFocusFromShell() {
        return screen.browser ? screen.browser.focusBody() : false
    }

    // A remote's Menu key: the sort menu.
    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Menu || event.isAutoRepeat || !sortButton.visible)
            return
        event.accepted = true
        sortButton.forceActiveFocus(Qt.TabFocusReason)
        sortButton.menu.open()
    }

    Keys.onUpPressed: (event) => {
        event.accepted = sortButton.visible
        if (sortButton.visible)
            sortButton.forceActiveFocus(Qt.TabFocusReason)
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    Text {
        id: title
        objectName: "screenTitle"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: sortButton.left
        anchors.topMargin: 20
        anchors.leftMargin: 24
        height: 48
        verticalAlignment: Text.AlignVCenter
        text: "Series"
        font: AppTextStyles.headlineMedium
        color: AppTheme.text
    }

    SortMenuButton {
        id: sortButton
        objectName: "sortButton"
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: title.verticalCenter
        visible: !screen.playlistAccount
        currentOption: screen.sortOption
        onChosen: (option) => screen.sortOption = option
        Keys.onDownPressed: (event) => {
            event.accepted = !!screen.browser && (screen.browser.focusGrid() || screen.browser.focusBody())
        }
    }

    Item {
        id: body
        anchors.top: title.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right

        Loader {
            anchors.fill: parent
            active: screen.playlistAccount
            sourceComponent: EmptyState {
                objectName: "playlistExplanation"
                iconName: "series"
                title: "Series needs an Xtream Codes account"
                message: "M3U playlists don't carry season/episode data. Sign in with an Xtream Codes account (Settings → Manage Accounts) to browse Series."
            }
        }

        // The catalogue and its watches exist only for an account that has series.
        Loader {
            id: catalogueLoader
            anchors.fill: parent
            active: !screen.playlistAccount
            focus: active

            sourceComponent: FocusScope {
                readonly property alias browser: browser

                SeriesCategoriesState {
                    id: categories
                }

                SeriesCategoryCountsState {
                    id: counts
                }

                CategoryBrowser {
                    id: browser
                    anchors.fill: parent
                    focus: true
                    categoriesState: categories
                    counts: counts.hasValue ? counts.counts : null
                    emptyIcon: "series"
                    emptyTitle: "No series found"
                    gridComponent: Component {
                        SeriesGrid {
                            sortOption: screen.sortOption
                        }
                    }
                }
            }
        }
    }
}
