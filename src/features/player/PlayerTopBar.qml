import Telvora
import QtQuick

// The player's top row: back, and the title with its second line.
FocusScope {
    id: bar

    property string title: ""
    property string subtitle: ""

    signal backClicked()

    implicitHeight: 88

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.54) }
            GradientStop { position: 1; color: "transparent" }
        }
    }

    Row {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 12

        AppIconButton {
            id: back
            objectName: "playerBackButton"
            iconName: "arrowBack"
            iconColor: "white"
            toolTipText: "Back"
            focus: true
            anchors.verticalCenter: parent.verticalCenter
            onClicked: bar.backClicked()
        }

        Column {
            width: parent.width - back.width - parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Text {
                objectName: "playerTitle"
                width: parent.width
                text: bar.title
                color: "white"
                font.family: AppTextStyles.titleLarge.family
                font.weight: Font.DemiBold
                font.pixelSize: 17
                elide: Text.ElideRight
                maximumLineCount: 1
            }

            Text {
                objectName: "playerSubtitle"
                visible: text.length > 0
                width: parent.width
                text: bar.subtitle
                color: Qt.rgba(1, 1, 1, 0.7)
                font.family: AppTextStyles.bodyMedium.family
                font.pixelSize: 12
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
