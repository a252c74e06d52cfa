import Telvora
import QtQuick

// Home's top line: the logo, the account's name and details, the time, and the buttons for
// sync, search, settings and sign out (sync and sign out only while signed in).
Item {
    id: header

    property bool signedIn: false
    // The active profile as ActiveSourceState gives it.
    property var profile: ({})
    // The row of buttons, the part of the header that takes focus.
    readonly property alias buttons: buttons
    readonly property alias signOutButton: signOutButton

    signal syncClicked()
    signal signOutClicked()

    height: 56

    AppLogo {
        id: logo
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        variant: "mark"
        logoHeight: 34
    }

    Column {
        anchors.left: logo.right
        anchors.leftMargin: 14
        anchors.right: clock.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            objectName: "accountName"
            width: parent.width
            text: header.signedIn ? (header.profile.name || "") : "Telvora"
            font: AppTextStyles.build(700, 20)
            color: AppTheme.text
            elide: Text.ElideRight
            maximumLineCount: 1
        }

        AccountInfoLine {
            width: parent.width
            profile: header.signedIn ? header.profile : ({})
        }
    }

    LiveClock {
        id: clock
        anchors.right: buttons.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        function focusCurrent() {
            settingsButton.forceActiveFocus(Qt.TabFocusReason)
            return true
        }

        AppIconButton {
            id: syncButton
            objectName: "syncButton"
            visible: header.signedIn
            iconName: "sync"
            toolTipText: "Sync Live TV/Movies/Series"
            KeyNavigation.right: searchButton
            onClicked: header.syncClicked()
        }

        AppIconButton {
            id: searchButton
            objectName: "searchButton"
            iconName: "search"
            toolTipText: "Search"
            KeyNavigation.left: syncButton.visible ? syncButton : null
            KeyNavigation.right: settingsButton
            onClicked: Router.go("/search")
        }

        AppIconButton {
            id: settingsButton
            objectName: "settingsButton"
            iconName: "settings"
            toolTipText: "Settings"
            KeyNavigation.left: searchButton
            KeyNavigation.right: signOutButton.visible ? signOutButton : null
            onClicked: Router.go("/settings")
        }

        AppIconButton {
            id: signOutButton
            objectName: "signOutButton"
            visible: header.signedIn
            iconName: "logout"
            toolTipText: "Sign out"
            KeyNavigation.left: settingsButton
            onClicked: header.signOutClicked()
        }
    }
}
