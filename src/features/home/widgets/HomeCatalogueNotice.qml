import Telvora
import QtQuick

// One line under Home's header while the catalogue on screen is the kept one and fetching it
// again failed: from when it is, and why it could not be refreshed.
Rectangle {
    id: notice

    property string text: ""

    objectName: "catalogueNotice"
    visible: text !== ""
    implicitHeight: visible ? 40 : 0
    radius: AppTheme.cardRadius
    color: Qt.rgba(AppTheme.warning.r, AppTheme.warning.g, AppTheme.warning.b, 0.16)

    AppIcon {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        name: "offline"
        size: 18
        color: AppTheme.warning
    }

    Text {
        objectName: "catalogueNoticeText"
        anchors.left: icon.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        text: notice.text
        font: AppTextStyles.bodyMedium
        color: AppTheme.warning
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
