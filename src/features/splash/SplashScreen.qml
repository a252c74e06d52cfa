import Telvora
import QtQuick

// Shown while the active source loads: the full logo and a progress circle, nothing else.
BrandBackdrop {
    id: splash

    Column {
        anchors.centerIn: parent
        spacing: 32

        AppLogo {
            anchors.horizontalCenter: parent.horizontalCenter
            variant: "full"
            logoHeight: 160
        }

        AppBusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            diameter: 32
        }
    }
}
