import QtQuick
import Telvora

// The player's picture with its subtitle lines over it, e.g.
//   VideoSurface { anchors.fill: parent; engine: session.engine; fit: "auto" }
Rectangle {
    id: surface

    property alias engine: video.engine
    property alias fit: video.fit
    property alias hardwareDecoding: video.hardwareDecoding

    color: "black"

    MpvVideoItem {
        id: video
        anchors.fill: parent
    }

    Text {
        id: subtitles

        readonly property var lines: surface.engine
            ? [surface.engine.subtitleText, surface.engine.secondarySubtitleText]
                .map(line => line.trim()).filter(line => line.length > 0)
            : []

        visible: lines.length > 0
        text: lines.join("\n")
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 24
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: "white"
        lineHeight: 1.4
        // 32 points on a 1080p surface, smaller on smaller ones.
        font.pointSize: 32 * Math.min(1, Math.max(0.1, Math.sqrt(surface.width * surface.height / (1920 * 1080))))

        // The background hugs the lines, not the whole width.
        Rectangle {
            z: -1
            color: "#AA000000"
            anchors.centerIn: parent
            width: Math.min(parent.width, subtitles.contentWidth)
            height: subtitles.contentHeight
        }
    }
}
