import Telvora
import QtQuick

// The plain page of a section: its title in the top bar and its emblem in the middle.
FocusScope {
    id: page

    objectName: "sectionTitlePage"

    property string title
    property string subtitle
    property string iconName: "home"
    // "none", "home" (the Back to Home button) or "back" (pops this page).
    property string leading: "none"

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
        anchors.leftMargin: page.leading === "none" || (page.leading === "home" && App.isTv) ? 32 : 16
        height: 48
        spacing: 12

        DesktopBackToHomeLeading {
            id: homeButton
            visible: page.leading === "home" && !App.isTv
            anchors.verticalCenter: parent.verticalCenter
        }

        AppIconButton {
            id: backButton
            visible: page.leading === "back"
            width: visible ? implicitWidth : 0
            anchors.verticalCenter: parent.verticalCenter
            diameter: 44
            iconName: "arrowBack"
            toolTipText: "Back"
            onClicked: Router.pop()
        }

        AppText {
            anchors.verticalCenter: parent.verticalCenter
            width: topBar.width - x - 32
            textStyle: "headlineLarge"
            text: page.title
        }
    }

    Column {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: topBar.height / 2
        width: Math.min(parent.width - 64, 520)
        spacing: 18

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 112
            height: 112
            radius: 56
            color: AppTheme.surface
            border.width: 1
            border.color: AppTheme.outline

            AppIcon {
                anchors.centerIn: parent
                name: page.iconName
                filled: true
                size: 48
                color: AppTheme.accent
                cutColor: AppTheme.surface
            }
        }

        AppText {
            width: parent.width
            visible: text !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textStyle: "bodyMedium"
            text: page.subtitle
        }
    }
}
