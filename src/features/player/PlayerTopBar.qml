import Telvora
import QtQuick

// The player's top row: back, the "LIVE" badge, the title with its second line (and, for a
// live channel the guide knows, what is on now and next), and the actions that apply ("From the
// beginning" for a channel with an archive, "Live" during catch-up, favorite heart, channel
// list, tracks, fit).
FocusScope {
    id: bar

    property string title: ""
    property string subtitle: ""
    // The live channel's number, shown before the title ("101 · BBC One"); 0 shows none.
    property int channelNumber: 0
    property bool isLive: false
    // A programme from the archive: "Live" goes back to the channel's live stream.
    property bool isCatchup: false
    // How far back the channel's archive reaches; 0: none, and no "From the beginning".
    property int archiveDays: 0
    // Whether the archive holds the programme on air (start, stop in UTC seconds).
    property var canStartOver: function(start, stop) { return false }
    readonly property bool startOverShown: isLive && archiveDays > 0 && guide.hasNow
                                           && canStartOver(guide.nowStart, guide.nowStop)
    // The live channel on screen, for its programmes; empty for anything else.
    property string channelId: ""
    readonly property string nowNextText: {
        if (!guide.hasNow && !guide.hasNext)
            return ""
        const at = (utc) => TextFormats.clock12(new Date(utc * 1000))
        const parts = []
        if (guide.hasNow)
            parts.push("Now " + at(guide.nowStart) + "–" + at(guide.nowStop) + "  " + guide.nowTitle)
        if (guide.hasNext)
            parts.push("Next " + at(guide.nextStart) + "  " + guide.nextTitle)
        return parts.join("   ·   ")
    }
    // undefined: no heart (no live channel record); otherwise whether it is a favorite.
    property var isFavorite: undefined
    property bool hasChannelList: false
    // There is a channel watched before this one.
    property bool hasPreviousChannel: false
    readonly property var controls: [back, startOver, liveButton, heart, lastChannel, list, tracks, fit]
    readonly property alias liveButton: liveButton
    readonly property alias startOverButton: startOver
    readonly property alias tracksButton: tracks
    readonly property alias channelListButton: list

    signal backClicked()
    signal favoriteClicked()
    signal channelListClicked()
    signal previousChannelClicked()
    signal tracksClicked()
    signal fitClicked()
    signal liveClicked()
    // The programme on air, to play from its beginning.
    signal startOverClicked(real start, real stop, string title)

    implicitHeight: 76

    GuideNowNextState {
        id: guide
        streamId: bar.isLive ? bar.channelId : ""
    }

    Row {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12

        PlayerRoundButton {
            id: back
            objectName: "playerBackButton"
            iconName: "arrowBack"
            toolTipText: "Back"
            anchors.verticalCenter: parent.verticalCenter
            onClicked: bar.backClicked()
        }

        Rectangle {
            id: liveBadge
            objectName: "playerLiveBadge"
            visible: bar.isLive
            anchors.verticalCenter: parent.verticalCenter
            width: liveText.implicitWidth + 12
            height: liveText.implicitHeight + 4
            radius: 4
            color: "#E5484D"

            Text {
                id: liveText
                anchors.centerIn: parent
                text: "LIVE"
                color: "white"
                font.family: AppTextStyles.family
                font.pixelSize: 11
                font.weight: Font.ExtraBold
            }
        }

        Column {
            id: texts
            // Everything the other items of the row leave.
            width: row.width - row.spacing * (actions.visibleCount + (liveBadge.visible ? 2 : 1))
                   - back.width - (liveBadge.visible ? liveBadge.width : 0) - actions.width
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Row {
                width: parent.width

                Text {
                    id: numberText
                    objectName: "playerChannelNumber"
                    visible: bar.isLive && bar.channelNumber > 0
                    text: bar.channelNumber + " · "
                    color: "white"
                    font.family: AppTextStyles.family
                    font.weight: Font.DemiBold
                    font.pixelSize: 17
                }

                Text {
                    objectName: "playerTitle"
                    width: parent.width - (numberText.visible ? numberText.width : 0)
                    text: bar.title
                    color: "white"
                    font.family: AppTextStyles.family
                    font.weight: Font.DemiBold
                    font.pixelSize: 17
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }

            Text {
                objectName: "playerSubtitle"
                visible: text.length > 0
                width: parent.width
                text: bar.subtitle
                color: Qt.rgba(1, 1, 1, 0.7)
                font.family: AppTextStyles.family
                font.pixelSize: 12
                elide: Text.ElideRight
                maximumLineCount: 1
            }

            Text {
                objectName: "playerNowNext"
                visible: text.length > 0
                width: parent.width
                text: bar.nowNextText
                color: Qt.rgba(1, 1, 1, 0.85)
                font.family: AppTextStyles.family
                font.pixelSize: 12
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        Row {
            id: actions
            readonly property int visibleCount: (startOver.visible ? 1 : 0) + (liveButton.visible ? 1 : 0)
                                                + (heart.visible ? 1 : 0) + (list.visible ? 1 : 0) + 2
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            PlayerTextButton {
                id: startOver
                objectName: "playerStartOverButton"
                visible: bar.startOverShown
                anchors.verticalCenter: parent.verticalCenter
                text: "From the beginning"
                onClicked: bar.startOverClicked(guide.nowStart, guide.nowStop, guide.nowTitle)
            }

            PlayerTextButton {
                id: liveButton
                objectName: "playerReturnLiveButton"
                visible: bar.isCatchup
                anchors.verticalCenter: parent.verticalCenter
                text: "Live"
                onClicked: bar.liveClicked()
            }

            PlayerRoundButton {
                id: heart
                objectName: "playerFavoriteButton"
                visible: bar.isFavorite !== undefined
                iconName: "favorites"
                filledIcon: bar.isFavorite === true
                iconColor: bar.isFavorite === true ? "#E5484D" : "white"
                toolTipText: bar.isFavorite === true ? "Remove from favorites" : "Add to favorites"
                onClicked: bar.favoriteClicked()
            }

            PlayerRoundButton {
                id: lastChannel
                objectName: "playerLastChannelButton"
                visible: bar.isLive && bar.hasPreviousChannel
                iconName: "lastChannel"
                toolTipText: "Previous channel"
                onClicked: bar.previousChannelClicked()
            }

            PlayerRoundButton {
                id: list
                objectName: "playerChannelListButton"
                visible: bar.hasChannelList
                iconName: "list"
                toolTipText: "Channels"
                onClicked: bar.channelListClicked()
            }

            PlayerRoundButton {
                id: tracks
                objectName: "playerTracksButton"
                iconName: "subtitles"
                toolTipText: "Audio and subtitles"
                onClicked: bar.tracksClicked()
            }

            PlayerRoundButton {
                id: fit
                objectName: "playerFitButton"
                iconName: "aspectRatio"
                toolTipText: "Fit"
                onClicked: bar.fitClicked()
            }
        }
    }
}
