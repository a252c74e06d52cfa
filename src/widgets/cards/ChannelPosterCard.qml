import Telvora
import QtQuick

// A live channel: its logo fitted in the panel (a live TV icon without one or when it fails,
// a shimmer while it loads), the name, and the programme on air when known.
FocusableCard {
    id: card

    property string name: ""
    // The channel's number; 0 shows none.
    property int number: 0
    // A text, or undefined when the channel has none.
    property var logoUrl: undefined
    property string nowPlayingTitle: ""
    // The channel keeps an archive of past programmes: a mark in the corner says so.
    property bool hasArchive: false

    readonly property bool hasLogo: typeof logoUrl === "string" && logoUrl.length > 0
    readonly property bool logoLoading: hasLogo && logo.status === Image.Loading
    readonly property bool showsIcon: !hasLogo || logo.status === Image.Error

    radius: 12
    autofocus: false

    Item {
        id: logoArea
        objectName: "logoArea"
        width: parent.width
        height: Math.max(0, parent.height - texts.height)

        Image {
            id: logo
            objectName: "channelLogo"
            anchors.fill: parent
            anchors.margins: 14
            source: card.hasLogo ? card.logoUrl : ""
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            // Decoded at the size shown, never at the source's size.
            sourceSize.width: Math.ceil(width * Math.max(1, Screen.devicePixelRatio))
            sourceSize.height: Math.ceil(height * Math.max(1, Screen.devicePixelRatio))
            visible: status === Image.Ready
            smooth: true
        }

        ShimmerBox {
            objectName: "logoShimmer"
            anchors.fill: parent
            radius: 0
            visible: card.logoLoading
        }

        Rectangle {
            objectName: "channelNumberBadge"
            visible: card.number > 0
            x: 8
            y: 8
            width: numberText.implicitWidth + 10
            height: numberText.implicitHeight + 4
            radius: 4
            color: Qt.rgba(0, 0, 0, 0.55)

            Text {
                id: numberText
                objectName: "channelNumber"
                anchors.centerIn: parent
                text: card.number
                font: AppTextStyles.build(700, 12)
                color: "white"
            }
        }

        Rectangle {
            objectName: "channelArchiveBadge"
            visible: card.hasArchive
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 8
            width: 22
            height: 22
            radius: 4
            color: Qt.rgba(0, 0, 0, 0.55)

            ArchiveMark {
                anchors.centerIn: parent
                size: 16
            }
        }

        AppIcon {
            objectName: "logoPlaceholder"
            anchors.centerIn: parent
            name: "live"
            size: 36
            color: AppTheme.mutedText
            visible: card.showsIcon
        }
    }

    Column {
        id: texts
        anchors.bottom: parent.bottom
        width: parent.width
        topPadding: 8
        bottomPadding: 10

        Text {
            objectName: "channelName"
            width: parent.width
            leftPadding: 10
            rightPadding: 10
            text: card.name
            font: AppTextStyles.build(600, 14)
            color: AppTheme.text
            elide: Text.ElideRight
            maximumLineCount: 1
        }

        Text {
            objectName: "nowPlaying"
            width: parent.width
            leftPadding: 10
            rightPadding: 10
            topPadding: 2
            visible: card.nowPlayingTitle.length > 0
            text: card.nowPlayingTitle
            font: AppTextStyles.build(400, 12)
            color: AppTheme.mutedText
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
