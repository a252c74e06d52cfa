import Telvora
import QtQuick
import Qt5Compat.GraphicalEffects as Effects

// A saved channel, movie or series as a rounded list tile: its image (or the kind's icon) in a
// circle, the name, the kind's label and a chevron.
FocusableCard {
    id: tile

    // A MediaRef map: id, kind ("live", "vod", "series"), name, imageUrl, ...
    property var mediaRef: ({})

    readonly property string kind: mediaRef && mediaRef.kind ? mediaRef.kind : "live"
    readonly property string imageUrl: mediaRef && mediaRef.imageUrl ? mediaRef.imageUrl : ""
    readonly property string kindLabel: kind === "vod" ? "Movies" : (kind === "series" ? "Series" : "Live TV")
    readonly property string kindIcon: kind === "vod" ? "movies" : (kind === "series" ? "series" : "live")

    radius: 12
    implicitWidth: 360
    implicitHeight: 68

    Item {
        anchors.fill: parent

        Rectangle {
            id: avatar
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            radius: 22
            color: AppTheme.raisedSurface

            AppIcon {
                anchors.centerIn: parent
                visible: tile.imageUrl.length === 0
                name: tile.kindIcon
                size: 22
                color: AppTheme.secondaryText
            }

            Image {
                id: avatarImage
                anchors.fill: parent
                visible: false
                source: tile.imageUrl
                // Straight from its URL: avatars skip the image cache.
                cache: false
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
                sourceSize: Qt.size(88, 88)
            }

            Effects.OpacityMask {
                anchors.fill: parent
                visible: tile.imageUrl.length > 0 && avatarImage.status === Image.Ready
                source: avatarImage
                maskSource: Rectangle { width: 44; height: 44; radius: 22 }
            }
        }

        Column {
            anchors.left: avatar.right
            anchors.leftMargin: 14
            anchors.right: chevron.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3

            Text {
                width: parent.width
                text: tile.mediaRef && tile.mediaRef.name ? tile.mediaRef.name : ""
                font: AppTextStyles.titleMedium
                color: AppTheme.text
                elide: Text.ElideRight
                maximumLineCount: 1
            }

            Text {
                width: parent.width
                text: tile.kindLabel
                font: AppTextStyles.build(400, 12)
                color: AppTheme.mutedText
            }
        }

        AppIcon {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            name: "chevronRight"
            size: 20
            color: AppTheme.mutedText
        }
    }
}
