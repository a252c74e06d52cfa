import Telvora
import QtQuick

// A row of the settings pages that leads somewhere or does one thing: an icon, a title, an
// optional line under it and a chevron. Click, Enter or Select call `tapCallback`.
FocusableCard {
    id: tile

    property string iconName: "settings"
    property string title
    property string line
    property bool chevron: true

    width: parent ? parent.width : 400
    height: line.length > 0 ? 76 : 64
    color: AppTheme.surface
    Accessible.name: title

    Item {
        anchors.fill: parent

        Rectangle {
            id: badge
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            radius: 20
            color: AppTheme.selectedTint

            AppIcon {
                anchors.centerIn: parent
                name: tile.iconName
                size: 22
                color: AppTheme.accent
            }
        }

        Column {
            anchors.left: badge.right
            anchors.leftMargin: 14
            anchors.right: chevronIcon.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3

            Text {
                width: parent.width
                text: tile.title
                font: AppTextStyles.titleLarge
                color: AppTheme.text
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                visible: tile.line.length > 0
                text: tile.line
                font: AppTextStyles.bodyMedium
                color: AppTheme.secondaryText
                elide: Text.ElideRight
            }
        }

        AppIcon {
            id: chevronIcon
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            visible: tile.chevron
            name: "chevronRight"
            size: 20
            color: AppTheme.mutedText
        }
    }
}
