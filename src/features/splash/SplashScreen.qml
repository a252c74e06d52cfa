import Telvora
import QtQuick

// Shown while the active source loads: the full logo and a progress circle; while a playlist
// downloads (a playlist sign-in), how much of it has arrived.
BrandBackdrop {
    id: splash

    Column {
        id: column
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

    // Below the centred column, so that the logo does not move when it appears.
    Column {
        anchors.top: column.bottom
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 4
        visible: PlaylistDownloadState.active && PlaylistDownloadState.text.length > 0

        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            textStyle: "bodyMedium"
            color: AppTheme.secondaryText
            text: "Downloading playlist"
        }

        AppText {
            objectName: "downloadProgress"
            anchors.horizontalCenter: parent.horizontalCenter
            textStyle: "bodyMedium"
            text: PlaylistDownloadState.text
        }
    }
}
