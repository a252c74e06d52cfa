import Telvora
import QtQuick

// The card that holds the sign-in forms: the tab bar and the two forms it switches between.
// While editing there is no tab bar; the form of the account's kind shows.
Rectangle {
    id: card

    // The screen's field checks, saving and examples.
    required property LoginForm checks
    property int tabIndex: 0
    property bool compact: false
    property bool editing: false
    property bool busy: false
    // The account being edited.
    property string profileId: ""
    // Up from the first field while editing, when there are no tabs.
    property Item backButton: null

    readonly property alias tabs: tabs
    readonly property alias xtreamForm: xtreamForm
    readonly property alias playlistForm: playlistForm
    readonly property Item firstField: tabIndex === 0 ? xtreamForm.nameField : playlistForm.nameField

    signal tabChosen(int index)
    signal upFromTabs()
    // A form is about to sign in, or to save the account being edited.
    signal sending()
    signal keyboardWanted()
    // The action key moved to the next field.
    signal advanced()

    height: column.implicitHeight + 2 * column.y
    radius: AppTheme.cardRadius
    color: AppTheme.surface

    Column {
        id: column
        x: card.compact ? 16 : 20
        y: card.compact ? 14 : 20
        width: parent.width - 2 * x
        spacing: card.compact ? 12 : 16

        LoginTabBar {
            id: tabs
            width: parent.width
            visible: !card.editing
            currentIndex: card.tabIndex
            compact: card.compact
            below: card.firstField
            onTabChosen: (index) => card.tabChosen(index)
            onUpPressed: card.upFromTabs()
        }

        LoginXtreamForm {
            id: xtreamForm
            width: parent.width
            visible: card.tabIndex === 0
            checks: card.checks
            editing: card.editing
            profileId: card.profileId
            busy: card.busy
            above: card.editing ? card.backButton : tabs.xtreamTab
            onSending: card.sending()
            onKeyboardWanted: card.keyboardWanted()
            onAdvanced: card.advanced()
        }

        LoginPlaylistForm {
            id: playlistForm
            width: parent.width
            visible: card.tabIndex === 1
            checks: card.checks
            editing: card.editing
            profileId: card.profileId
            busy: card.busy
            above: card.editing ? card.backButton : tabs.playlistTab
            onSending: card.sending()
            onKeyboardWanted: card.keyboardWanted()
            onAdvanced: card.advanced()
        }
    }
}
