import Telvora
import QtQuick

// The settings section: the active account, the five settings pages, when the catalogue is
// refreshed and sign-out. The header
// and "Sign out" are there only while an account is signed in.
SettingsPage {
    id: screen

    objectName: "settingsScreen"
    title: "Settings"
    leading: "home"
    initialFocus: tiles.count > 0 ? tiles.itemAt(0) : null

    readonly property bool signedIn: ActiveSourceState.signedIn
    readonly property var profile: ActiveSourceState.profile
    readonly property alias signOutDialog: signOutDialog

    readonly property var destinations: [
        { title: "Manage accounts", line: "Add, switch, or remove saved accounts", route: "/settings/profiles", icon: "switchAccount" },
        { title: "Parental controls", line: "Lock categories behind a PIN", route: "/settings/parental", icon: "lock" },
        { title: "Player", line: "Buffering, decoding, playback behavior", route: "/settings/player", icon: "tune" },
        { title: "Backup & restore", line: "Export or import your accounts and favorites", route: "/settings/backup", icon: "uploadFile" },
        { title: "About & support", line: "", route: "/settings/about", icon: "info" }
    ]

    Rectangle {
        id: header
        objectName: "accountHeader"
        visible: screen.signedIn
        width: parent.width
        height: 84
        radius: AppTheme.cardRadius
        color: AppTheme.raisedSurface

        Rectangle {
            id: personBadge
            anchors.left: parent.left
            anchors.leftMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 48
            radius: 24
            color: AppTheme.selectedTint

            AppIcon {
                anchors.centerIn: parent
                name: "person"
                size: 26
                color: AppTheme.accent
            }
        }

        Column {
            anchors.left: personBadge.right
            anchors.leftMargin: 16
            anchors.right: parent.right
            anchors.rightMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            Text {
                objectName: "accountName"
                width: parent.width
                text: screen.profile.name || ""
                font: AppTextStyles.build(700, 18)
                color: AppTheme.text
                elide: Text.ElideRight
            }
            Text {
                objectName: "accountSource"
                width: parent.width
                // Never the playlist address: it may carry the user's credentials.
                text: ActiveSourceState.isXtream ? (screen.profile.serverUrl || "") : "Playlist source"
                font: AppTextStyles.bodyMedium
                color: AppTheme.secondaryText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    Repeater {
        id: tiles
        model: screen.destinations

        SettingsTile {
            required property var modelData
            required property int index
            objectName: "settingsTile_" + modelData.route
            iconName: modelData.icon
            title: modelData.title
            line: modelData.line
            tapCallback: function () { Router.push(modelData.route) }
        }
    }

    Text {
        objectName: "catalogueRefreshTitle"
        topPadding: 12
        text: "Refresh the catalogue"
        color: AppTheme.text
        font: AppTextStyles.build(700, 18)
    }

    Text {
        width: screen.contentWidth
        text: "A start shows the last catalogue at once and fetches it again in the background when it is older than this."
        color: AppTheme.secondaryText
        font: AppTextStyles.bodyMedium
        wrapMode: Text.WordWrap
    }

    Repeater {
        id: refreshChoices
        model: CatalogueRefreshState.options

        PlayerSettingsOption {
            required property string modelData
            required property int index
            objectName: "catalogueRefresh_" + index
            width: screen.contentWidth
            label: modelData
            checked: CatalogueRefreshState.policy === index
            onChosen: CatalogueRefreshState.setPolicy(index)
        }
    }

    Item {
        width: parent.width
        height: 8
        visible: signOutButton.visible
    }

    AppButton {
        id: signOutButton
        objectName: "signOutButton"
        visible: screen.signedIn
        variant: "outlined"
        text: "Sign out"
        icon.source: AppIcons.url("logout", AppTheme.text, 1.8, false)
        activeFocusOnTab: true
        onClicked: signOutDialog.open()
    }

    ConfirmDialog {
        id: signOutDialog
        objectName: "signOutDialog"
        title: "Sign out?"
        message: "You can sign back in anytime from the login screen."
        confirmText: "Sign out"
        returnFocusTo: signOutButton
        onConfirmed: ActiveSourceState.requestSignOut()
    }
}
