import Telvora
import QtQuick

// A large entry into a section: its icon, title and count over a blue gradient, with a picture
// from the section under the gradient when there is one.
FocusableCard {
    id: tile

    property string iconName: ""
    property string title: ""
    property string subtitle: ""
    property string imageUrl: ""
    property color gradientStart: "#1565C0"
    property color gradientEnd: "#29B6F6"

    readonly property bool hasImage: imageUrl.length > 0

    radius: 18
    autofocus: false

    Image {
        id: backdrop
        objectName: "tileImage"
        anchors.fill: parent
        source: tile.imageUrl
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        sourceSize.width: Math.ceil(width * Math.max(1, Screen.devicePixelRatio))
        visible: status === Image.Ready
    }

    Rectangle {
        objectName: "tileGradient"
        anchors.fill: parent
        opacity: tile.hasImage ? 0.72 : 1
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: tile.gradientStart }
            GradientStop { position: 1; color: tile.gradientEnd }
        }
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 24
        spacing: 6

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: tile.iconName
            size: 40
            color: "#FFFFFF"
        }

        Text {
            objectName: "tileTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.title
            font: AppTextStyles.build(700, 22)
            color: "#FFFFFF"
            elide: Text.ElideRight
        }

        Text {
            objectName: "tileSubtitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            visible: tile.subtitle.length > 0
            text: tile.subtitle
            font: AppTextStyles.build(600, 13)
            color: Qt.rgba(1, 1, 1, 0.9)
            elide: Text.ElideRight
        }
    }
}
