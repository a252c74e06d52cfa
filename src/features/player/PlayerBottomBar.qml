import Telvora
import QtQuick
import QtQuick.Controls.Basic

// The bottom of the controls: for a movie or episode the position, the seek bar and the
// duration; below them mute and, when there is one, "Next episode".
FocusScope {
    id: bar

    property bool isLive: false
    property bool muted: false
    property bool hasNextEpisode: false
    property real position: 0   // microseconds
    property real duration: 0   // microseconds
    property string positionText: "0:00"
    property string durationText: "0:00"
    readonly property var controls: [mute, nextEpisode]
    readonly property alias seekBar: seekBar

    // To a position in microseconds.
    signal seekRequested(real position)
    signal muteClicked()
    signal nextEpisodeClicked()

    implicitHeight: column.implicitHeight + 24

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.bottomMargin: 16
        spacing: 6

        Row {
            id: seekRow
            visible: !bar.isLive
            width: parent.width
            spacing: 12

            Text {
                id: positionLabel
                objectName: "playerPositionText"
                anchors.verticalCenter: parent.verticalCenter
                text: bar.positionText
                color: Qt.rgba(1, 1, 1, 0.7)
                font.family: AppTextStyles.family
                font.pixelSize: 12
            }

            Slider {
                id: seekBar
                objectName: "playerSeekBar"
                anchors.verticalCenter: parent.verticalCenter
                width: seekRow.width - positionLabel.width - durationLabel.width - 2 * seekRow.spacing
                height: 24
                from: 0
                to: 1
                padding: 6
                focusPolicy: Qt.NoFocus
                // Milliseconds over milliseconds; a duration under 1 ms counts as 1.
                value: Math.max(0, Math.min(1, Math.floor(bar.position / 1000) / Math.max(1, Math.floor(bar.duration / 1000))))
                onMoved: bar.seekRequested(Math.round(value * Math.max(1, Math.floor(bar.duration / 1000))) * 1000)

                background: Rectangle {
                    x: seekBar.leftPadding
                    y: seekBar.topPadding + seekBar.availableHeight / 2 - height / 2
                    width: seekBar.availableWidth
                    height: 3
                    radius: 1.5
                    color: Qt.rgba(1, 1, 1, 0.24)

                    Rectangle {
                        width: seekBar.visualPosition * parent.width
                        height: parent.height
                        radius: 1.5
                        color: AppTheme.accent
                    }
                }

                handle: Rectangle {
                    x: seekBar.leftPadding + seekBar.visualPosition * seekBar.availableWidth - width / 2
                    y: seekBar.topPadding + seekBar.availableHeight / 2 - height / 2
                    width: 12
                    height: 12
                    radius: 6
                    color: AppTheme.accent
                }
            }

            Text {
                id: durationLabel
                objectName: "playerDurationText"
                anchors.verticalCenter: parent.verticalCenter
                text: bar.durationText
                color: Qt.rgba(1, 1, 1, 0.7)
                font.family: AppTextStyles.family
                font.pixelSize: 12
            }
        }

        Item {
            width: parent.width
            height: Math.max(mute.height, nextEpisode.height)

            PlayerRoundButton {
                id: mute
                objectName: "playerMuteButton"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                iconName: bar.muted ? "volumeOff" : "volumeUp"
                toolTipText: bar.muted ? "Unmute" : "Mute"
                onClicked: bar.muteClicked()
            }

            // A text button: the skip-next icon and "Next episode".
            Item {
                id: nextEpisode
                objectName: "playerNextEpisodeButton"
                visible: bar.hasNextEpisode
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: nextRow.implicitWidth + 24
                height: 40
                activeFocusOnTab: true

                Keys.onPressed: (event) => {
                    if (ActivateKeys.isActivateKeyWithoutSpace(event.key)) {
                        event.accepted = true
                        if (!event.isAutoRepeat)
                            bar.nextEpisodeClicked()
                    }
                }

                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: nextEpisode.activeFocus ? Qt.rgba(1, 1, 1, 0.24)
                                                   : (nextHover.hovered ? Qt.rgba(1, 1, 1, 0.1) : "transparent")
                    border.width: 2.5
                    border.color: nextEpisode.activeFocus ? AppTheme.accent
                                                          : Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0)
                    Behavior on color { ColorAnimation { duration: 200 } }
                }

                Row {
                    id: nextRow
                    anchors.centerIn: parent
                    spacing: 6

                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "skipNext"
                        size: 20
                        color: "white"
                    }

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Next episode"
                        color: "white"
                        font.family: AppTextStyles.family
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: bar.nextEpisodeClicked()
                }

                HoverHandler {
                    id: nextHover
                }
            }
        }
    }
}
