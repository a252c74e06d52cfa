import Telvora
import QtQuick

// One episode: its still (or a movie icon) with a play sign and, when it was watched in part,
// a progress line; beside it "E5 · Title", the duration and the plot in two lines.
FocusableCard {
    id: tile

    objectName: "episodeTile"

    // An episode map ("id", "title", "episodeNum", "imageUrl", "plot", "duration").
    property var episode: ({})
    // 0..1; 0 means none.
    property real progress: 0
    readonly property bool showsProgress: progress > 0
    readonly property string heading: "E" + (episode.episodeNum || 0) + " · " + (episode.title || "")
    readonly property bool hasImage: !!episode.imageUrl && episode.imageUrl.length > 0

    radius: 12
    autofocus: false
    height: 96

    Item {
        id: thumb
        objectName: "episodeThumb"
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 120
        height: 72

        Rectangle {
            anchors.fill: parent
            radius: 8
            color: AppTheme.raisedSurface
        }

        Image {
            anchors.fill: parent
            source: tile.hasImage ? tile.episode.imageUrl : ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            sourceSize.width: 240
            visible: status === Image.Ready
        }

        AppIcon {
            objectName: "episodePlaceholder"
            anchors.centerIn: parent
            visible: !tile.hasImage
            name: "movies"
            size: 28
            color: AppTheme.mutedText
        }

        AppIcon {
            anchors.centerIn: parent
            name: "play"
            size: 26
            color: Qt.rgba(1, 1, 1, 0.85)
        }

        Rectangle {
            objectName: "episodeProgressTrack"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 3
            visible: tile.showsProgress
            color: Qt.rgba(0, 0, 0, 0.6)

            Rectangle {
                objectName: "episodeProgressBar"
                height: parent.height
                width: parent.width * Math.max(0, Math.min(1, tile.progress))
                color: AppTheme.accent
            }
        }
    }

    Column {
        anchors.left: thumb.right
        anchors.leftMargin: 16
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Text {
            objectName: "episodeHeading"
            width: parent.width
            text: tile.heading
            font: AppTextStyles.titleMedium
            color: AppTheme.text
            elide: Text.ElideRight
            maximumLineCount: 1
        }

        Text {
            width: parent.width
            visible: text.length > 0
            text: tile.episode.duration || ""
            font: AppTextStyles.bodySmall
            color: AppTheme.mutedText
        }

        Text {
            width: parent.width
            visible: text.length > 0
            text: tile.episode.plot || ""
            font: AppTextStyles.bodyMedium
            color: AppTheme.secondaryText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
