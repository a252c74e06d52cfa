import Telvora
import QtQuick

// One channel row of the channel switcher: its logo in a 44-pixel box, its name, the archive
// mark for a channel with one, and for the playing channel a play mark and a blue tint.
FocusableCard {
    id: tile

    property string channelName: ""
    property int channelNumber: 0
    property var channelLogo: undefined
    property bool current: false
    // The row's channel keeps an archive of past programmes (the list model's role).
    required property int archiveDays

    radius: 10
    autofocus: false
    color: current ? Qt.rgba(0x1E / 255, 0x88 / 255, 0xE5 / 255, 0.16)
                   : Qt.rgba(AppTheme.surface.r, AppTheme.surface.g, AppTheme.surface.b, 0.6)

    Row {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 12
        spacing: 12

        Rectangle {
            id: logoBox
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            radius: 8
            color: AppTheme.surface
            clip: true

            readonly property bool hasLogo: typeof tile.channelLogo === "string" && tile.channelLogo.length > 0

            Image {
                id: logo
                anchors.fill: parent
                anchors.margins: 4
                visible: logoBox.hasLogo && status === Image.Ready
                source: logoBox.hasLogo ? tile.channelLogo : ""
                sourceSize: Qt.size(88, 88)
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }

            ShimmerBox {
                anchors.fill: parent
                visible: logoBox.hasLogo && logo.status === Image.Loading
            }

            AppIcon {
                anchors.centerIn: parent
                visible: !logoBox.hasLogo || logo.status === Image.Error
                name: "live"
                size: 20
                color: AppTheme.mutedText
            }
        }

        Text {
            objectName: "switcherChannelName"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - logoBox.width - parent.spacing * (1 + (tile.current ? 1 : 0) + (archiveMark.visible ? 1 : 0))
                   - (tile.current ? 20 : 0) - (archiveMark.visible ? archiveMark.width : 0)
            text: tile.channelNumber > 0 ? tile.channelNumber + " · " + tile.channelName : tile.channelName
            color: AppTheme.text
            font: AppTextStyles.build(tile.current ? 600 : 400, 14)
            elide: Text.ElideRight
            maximumLineCount: 1
        }

        ArchiveMark {
            id: archiveMark
            objectName: "switcherArchiveMark"
            anchors.verticalCenter: parent.verticalCenter
            visible: tile.archiveDays > 0
        }

        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: tile.current
            name: "play"
            size: 20
            color: "#29B6F6"
        }
    }
}
