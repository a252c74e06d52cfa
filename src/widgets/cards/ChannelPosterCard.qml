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
    // The logo sits inside a margin and the shimmer rounds its own corners: nothing reaches the
    // card's rounded corners, so no offscreen layer per card.
    clipContent: false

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

        // Made only while the logo loads.
        Loader {
            objectName: "logoShimmer"
            anchors.fill: parent
            visible: card.logoLoading
            active: visible
            sourceComponent: TopRoundedShimmer { radius: card.radius }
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
                font.family: AppTextStyles.family
                font.weight: 700
                font.pixelSize: 12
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
            // Drawn only when shown.
            name: card.showsIcon ? "live" : ""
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
            font.family: AppTextStyles.family
            font.weight: 600
            font.pixelSize: 14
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
            font.family: AppTextStyles.family
            font.weight: 400
            font.pixelSize: 12
            color: AppTheme.mutedText
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
