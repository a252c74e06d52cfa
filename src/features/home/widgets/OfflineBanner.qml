import Telvora
import QtQuick

// A full-width strip above the section while the device is offline.
Rectangle {
    id: banner

    readonly property string text: "You're offline — showing cached content where available"

    objectName: "offlineBanner"
    implicitHeight: 40
    color: Qt.rgba(AppTheme.warning.r, AppTheme.warning.g, AppTheme.warning.b, 0.16)

    Row {
        anchors.centerIn: parent
        spacing: 10

        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "offline"
            size: 18
            color: AppTheme.warning
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: banner.text
            font: AppTextStyles.bodyMedium
            color: AppTheme.warning
        }
    }
}
