import Telvora
import QtQuick

// The router's own page for a location it cannot show.
FocusScope {
    id: page

    objectName: "routerErrorPage"

    property string location
    property string message
    property string heading: "Page not found"

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 460)
        spacing: 16

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "errorCircle"
            filled: true
            size: 56
            color: AppTheme.error
        }

        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textStyle: "headlineMedium"
            text: page.heading
        }

        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textStyle: "bodyMedium"
            text: page.message
        }

        Item { width: 1; height: 8 }

        AppButton {
            id: homeButton
            anchors.horizontalCenter: parent.horizontalCenter
            variant: "outlined"
            text: "Go to home"
            focus: true
            onClicked: Router.go("/home")
        }
    }
}
