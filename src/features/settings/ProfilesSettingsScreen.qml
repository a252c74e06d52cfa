import Telvora
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// Manage accounts: every saved account, newest first, to switch to, edit or remove; "Add
// account" opens the sign-in form; the sync button reloads the active account's catalogue.
SettingsPage {
    id: screen

    objectName: "profilesSettingsScreen"
    title: "Manage accounts"
    leading: "back"
    initialFocus: rows.count > 0 && rows.itemAt(0) ? rows.itemAt(0).card : addButton

    readonly property alias rowCount: rows.count
    readonly property alias removeDialog: removeDialog
    // The account whose row takes focus when the list or the page comes back (after an edit),
    // and where a removed row stood (its neighbour takes focus once the list has lost it).
    property string _focusProfileId: ""
    // The add form was opened last: "Add account" takes focus when the page comes back.
    property bool _focusAdd: false
    property int _removedIndex: -1

    function rowAt(index) {
        return rows.itemAt(index)
    }

    function rowFor(profileId) {
        for (let i = 0; i < rows.count; ++i) {
            const row = rows.itemAt(i)
            if (row && row.profileId === profileId)
                return row
        }
        return null
    }

    focusTarget: function () {
        if (screen._focusAdd)
            return addButton
        const row = screen._focusProfileId.length > 0 ? screen.rowFor(screen._focusProfileId) : null
        return row ? row.editButton : null
    }

    // The list was rebuilt: the edited row again, or the removed row's neighbour (the next one,
    // else the one before, else "Add account").
    function _refocusAfterRefresh() {
        if (!screen.visible || screen._popupHoldsFocus())
            return
        if (screen._removedIndex >= 0) {
            const at = Math.min(screen._removedIndex, rows.count - 1)
            screen._removedIndex = -1
            if (at >= 0)
                rows.itemAt(at).card.forceActiveFocus(Qt.TabFocusReason)
            else
                addButton.forceActiveFocus(Qt.TabFocusReason)
            return
        }
        const target = screen.focusTarget()
        if (target)
            target.forceActiveFocus(Qt.TabFocusReason)
    }

    function switchTo(profileId) {
        if (ActiveSourceState.loading || profileId === (ActiveSourceState.profile.id || ""))
            return
        ActiveSourceState.requestSwitchTo(profileId)
    }

    function edit(profileId) {
        screen._focusAdd = false
        screen._focusProfileId = profileId
        Router.pushScreen("login", { mode: "edit", editProfile: ProfilesState.profile(profileId) })
    }

    function add() {
        screen._focusAdd = true
        Router.pushScreen("login", { mode: "add" })
    }

    function askRemoval(profileId, name, returnFocusTo) {
        removeDialog.profileId = profileId
        removeDialog.message = "This removes \"" + name + "\" from this device."
        removeDialog.returnFocusTo = returnFocusTo
        removeDialog.open()
    }

    function sync() {
        BrowseActions.syncActiveSourceContent()
        TransientMessages.show("Syncing Live TV, Movies, and Series…", 4000)
    }

    // A switch that failed leaves the user where they were: say why.
    Connections {
        target: SignInAttemptState

        function onFailed() {
            const message = SignInAttemptState.takeFailure()
            if (message.length > 0)
                TransientMessages.show(message)
        }
    }

    trailing: AppIconButton {
        objectName: "syncButton"
        visible: ActiveSourceState.signedIn
        diameter: 44
        iconName: "sync"
        toolTipText: "Sync active account's Live TV/Movies/Series"
        onClicked: screen.sync()
    }

    EmptyState {
        objectName: "noAccounts"
        visible: rows.count === 0
        width: parent.width
        height: 320
        iconName: "switchAccount"
        title: "No saved accounts"
    }

    Column {
        width: parent.width
        spacing: 10

        Repeater {
            id: rows
            model: ProfilesState.model

            AccountRow {}

            onCountChanged: Qt.callLater(screen._refocusAfterRefresh)
            onItemAdded: (index, item) => {
                if (screen._focusProfileId.length > 0 && item.profileId === screen._focusProfileId)
                    Qt.callLater(screen._refocusAfterRefresh)
            }
        }
    }

    // Room at the end, so the floating button never covers the last row.
    Item {
        width: parent.width
        height: addButton.height + 24
    }

    AppButton {
        id: addButton
        objectName: "addAccountButton"
        parent: screen
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 28
        z: 5
        text: "Add account"
        icon.source: AppIcons.url("add", AppTheme.textOnPrimary, 2, false)
        Keys.onUpPressed: (event) => {
            const last = rows.itemAt(rows.count - 1)
            if (last)
                last.card.forceActiveFocus()
            event.accepted = last !== null
        }
        onClicked: screen.add()
    }

    AppDialog {
        id: removeDialog
        objectName: "removeDialog"

        property string profileId: ""
        property Item returnFocusTo: null

        parent: T.Overlay.overlay
        title: "Remove account?"

        onOpened: removeCancel.forceActiveFocus()
        onClosed: {
            if (returnFocusTo && returnFocusTo.visible)
                returnFocusTo.forceActiveFocus()
            else
                screen.focusInitial()
        }

        footer: Item {
            implicitHeight: removeButtons.implicitHeight + 32

            Row {
                id: removeButtons
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                AppButton {
                    id: removeCancel
                    objectName: "removeCancel"
                    variant: "text"
                    text: "Cancel"
                    KeyNavigation.right: removeConfirm
                    onClicked: removeDialog.close()
                }

                AppButton {
                    id: removeConfirm
                    objectName: "removeConfirm"
                    text: "Remove"
                    KeyNavigation.left: removeCancel
                    onClicked: {
                        const id = removeDialog.profileId
                        const removed = screen.rowFor(id)
                        screen._removedIndex = removed ? removed.index : -1
                        if (screen._focusProfileId === id)
                            screen._focusProfileId = ""
                        removeDialog.returnFocusTo = null
                        removeDialog.close()
                        ActiveSourceState.requestDelete(id)
                    }
                }
            }
        }
    }

    // One saved account: the card switches to it; Edit and Remove sit beside it. Up and Down
    // keep to the same column of the next row.
    component AccountRow: Item {
        id: row

        required property int index
        required property var model
        readonly property string profileId: model.id
        readonly property string profileName: model.name
        readonly property bool xtream: model.isXtream
        readonly property bool active: profileId === (ActiveSourceState.profile.id || "")
        readonly property alias card: card
        readonly property alias editButton: editButton
        readonly property alias removeButton: removeButton

        objectName: "accountRow_" + index
        width: parent ? parent.width : 400
        height: 76

        function _move(control, step, event) {
            const other = rows.itemAt(row.index + step)
            if (!other) {
                event.accepted = false
                return
            }
            other[control].forceActiveFocus()
            event.accepted = true
        }

        FocusableCard {
            id: card
            objectName: "accountCard"
            anchors.left: parent.left
            anchors.right: editButton.left
            anchors.rightMargin: 10
            height: parent.height
            color: AppTheme.surface
            Accessible.name: row.profileName
            tapCallback: function () { screen.switchTo(row.profileId) }

            Keys.onRightPressed: editButton.forceActiveFocus()
            Keys.onUpPressed: (event) => row._move("card", -1, event)
            Keys.onDownPressed: (event) => row._move("card", 1, event)
            Keys.onDeletePressed: screen.askRemoval(row.profileId, row.profileName, card)

            Item {
                anchors.fill: parent

                Rectangle {
                    id: badge
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 44
                    height: 44
                    radius: 22
                    color: AppTheme.selectedTint

                    AppIcon {
                        anchors.centerIn: parent
                        name: row.xtream ? "server" : "playlist"
                        size: 22
                        color: AppTheme.accent
                    }
                }

                Column {
                    anchors.left: badge.right
                    anchors.leftMargin: 14
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4

                    Row {
                        width: parent.width
                        spacing: 10

                        Text {
                            objectName: "accountName"
                            width: Math.min(implicitWidth, parent.width - (activeTag.visible ? activeTag.width + 10 : 0))
                            text: row.profileName
                            font: AppTextStyles.build(700, 16)
                            color: AppTheme.text
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }

                        Rectangle {
                            id: activeTag
                            objectName: "activeTag"
                            visible: row.active
                            anchors.verticalCenter: parent.verticalCenter
                            width: activeText.implicitWidth + 14
                            height: activeText.implicitHeight + 6
                            radius: 6
                            color: AppTheme.selectedTint

                            Text {
                                id: activeText
                                anchors.centerIn: parent
                                text: "ACTIVE"
                                font: AppTextStyles.build(700, 11, 0.6)
                                color: AppTheme.accent
                            }
                        }
                    }

                    Text {
                        objectName: "accountAddress"
                        width: parent.width
                        text: row.xtream ? (row.model.serverUrl || "") : (row.model.m3uUrl || "")
                        font: AppTextStyles.bodyMedium
                        color: AppTheme.secondaryText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }
        }

        AppIconButton {
            id: editButton
            objectName: "editButton"
            anchors.right: removeButton.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            diameter: 44
            iconName: "edit"
            iconColor: AppTheme.secondaryText
            toolTipText: "Edit"
            onClicked: screen.edit(row.profileId)
            Keys.onLeftPressed: card.forceActiveFocus()
            Keys.onRightPressed: removeButton.forceActiveFocus()
            Keys.onUpPressed: (event) => row._move("editButton", -1, event)
            Keys.onDownPressed: (event) => row._move("editButton", 1, event)
        }

        AppIconButton {
            id: removeButton
            objectName: "removeButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            diameter: 44
            iconName: "delete"
            iconColor: AppTheme.secondaryText
            toolTipText: "Remove"
            onClicked: screen.askRemoval(row.profileId, row.profileName, removeButton)
            Keys.onLeftPressed: editButton.forceActiveFocus()
            Keys.onUpPressed: (event) => row._move("removeButton", -1, event)
            Keys.onDownPressed: (event) => row._move("removeButton", 1, event)
        }
    }
}
