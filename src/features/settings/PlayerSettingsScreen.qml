import Telvora
import QtQuick
import QtQuick.Controls.Basic

// "/settings/player": the buffer length, the default video fit, automatic next episode and
// hardware decoding. Every change is stored at once; each setting is one focus stop, and the
// buffer moves in steps of 5 seconds with Left and Right.
FocusScope {
    id: page

    objectName: "playerSettingsScreen"

    readonly property int minBuffer: 5
    readonly property int maxBuffer: 60
    readonly property alias bufferStop: bufferStop
    readonly property alias bufferSlider: bufferSlider
    readonly property var fitCards: [fitAuto, fitFill]
    readonly property alias autoNextCard: autoNextCard
    readonly property alias hwDecodeCard: hwDecodeCard
    readonly property alias lastChannelCard: lastChannelCard
    readonly property alias audioLanguageCard: audioLanguageCard
    readonly property alias subtitleLanguageCard: subtitleLanguageCard

    function setBuffer(seconds) {
        PlayerSettingsState.setBufferSeconds(Math.max(page.minBuffer, Math.min(page.maxBuffer, Math.round(seconds))))
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    Row {
        id: titleBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 20
        anchors.leftMargin: 16
        height: 48
        spacing: 12

        AppIconButton {
            id: backButton
            objectName: "playerSettingsBack"
            anchors.verticalCenter: parent.verticalCenter
            diameter: 44
            iconName: "arrowBack"
            toolTipText: "Back"
            onClicked: Router.pop()
            KeyNavigation.down: bufferStop
        }

        AppText {
            anchors.verticalCenter: parent.verticalCenter
            textStyle: "headlineLarge"
            text: "Player"
        }
    }

    Flickable {
        id: scroller
        anchors.top: titleBar.bottom
        anchors.topMargin: 16
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: content.height + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        // Keeps the focused stop in view.
        function reveal(item) {
            const top = item.mapToItem(content, 0, 0).y
            const bottom = top + item.height
            if (top < contentY)
                contentY = Math.max(0, top - 16)
            else if (bottom > contentY + height)
                contentY = Math.min(contentHeight - height, bottom - height + 16)
        }

        Column {
            id: content
            x: 32
            width: Math.min(scroller.width - 64, 720)
            spacing: 12

            Text {
                text: "Buffer"
                color: AppTheme.text
                font: AppTextStyles.build(700, 18)
            }

            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                text: "A larger buffer smooths out playback on unstable connections but uses more memory and takes longer to start."
                color: AppTheme.secondaryText
                font: AppTextStyles.build(400, 14)
            }

            // One focus stop around the slider, which takes no focus itself.
            FocusableCard {
                id: bufferStop
                objectName: "bufferStop"
                width: parent.width
                height: 64
                radius: 8
                focus: true
                onActiveFocusChanged: if (activeFocus) scroller.reveal(bufferStop)

                Keys.onPressed: (event) => {
                    switch (event.key) {
                    case Qt.Key_Down:
                        fitAuto.forceActiveFocus(Qt.TabFocusReason)
                        break
                    case Qt.Key_Up:
                        backButton.forceActiveFocus(Qt.BacktabFocusReason)
                        break
                    case Qt.Key_Left:
                        page.setBuffer(PlayerSettingsState.bufferSeconds - 5)
                        break
                    case Qt.Key_Right:
                        page.setBuffer(PlayerSettingsState.bufferSeconds + 5)
                        break
                    default:
                        return
                    }
                    event.accepted = true
                }

                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: 16

                    AppSlider {
                        id: bufferSlider
                        objectName: "bufferSlider"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - bufferLabel.width - parent.spacing
                        focusPolicy: Qt.NoFocus
                        from: page.minBuffer
                        to: page.maxBuffer
                        // 11 divisions: steps of 5 seconds.
                        stepSize: 5
                        snapMode: Slider.SnapAlways
                        value: PlayerSettingsState.bufferSeconds
                        onMoved: page.setBuffer(value)
                    }

                    Text {
                        id: bufferLabel
                        objectName: "bufferLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 48
                        horizontalAlignment: Text.AlignRight
                        text: Math.round(bufferSlider.value) + "s"
                        color: AppTheme.text
                        font: AppTextStyles.build(600, 15)
                    }
                }
            }

            Item { width: 1; height: 8 }

            Text {
                text: "Video fit"
                color: AppTheme.text
                font: AppTextStyles.build(700, 18)
            }

            PlayerSettingsOption {
                id: fitAuto
                objectName: "fitAutoCard"
                width: parent.width
                label: "Fit screen (show full picture)"
                checked: PlayerSettingsState.aspect === 0
                onChosen: PlayerSettingsState.setAspect(0)
                KeyNavigation.up: bufferStop
                KeyNavigation.down: fitFill
                onActiveFocusChanged: if (activeFocus) scroller.reveal(fitAuto)
            }

            PlayerSettingsOption {
                id: fitFill
                objectName: "fitFillCard"
                width: parent.width
                label: "Fill screen (crop edges)"
                checked: PlayerSettingsState.aspect === 1
                onChosen: PlayerSettingsState.setAspect(1)
                KeyNavigation.up: fitAuto
                KeyNavigation.down: autoNextCard
                onActiveFocusChanged: if (activeFocus) scroller.reveal(fitFill)
            }

            Rectangle {
                width: parent.width
                height: 1
                color: AppTheme.outline
            }

            PlayerSettingsOption {
                id: autoNextCard
                objectName: "autoNextCard"
                width: parent.width
                toggle: true
                label: "Auto-play next episode"
                detail: "Automatically continue to the next episode in Series"
                checked: PlayerSettingsState.autoPlayNextEpisode
                onChosen: PlayerSettingsState.setAutoPlayNextEpisode(!PlayerSettingsState.autoPlayNextEpisode)
                onSwitched: (on) => PlayerSettingsState.setAutoPlayNextEpisode(on)
                KeyNavigation.up: fitFill
                KeyNavigation.down: hwDecodeCard
                onActiveFocusChanged: if (activeFocus) scroller.reveal(autoNextCard)
            }

            PlayerSettingsOption {
                id: hwDecodeCard
                objectName: "hwDecodeCard"
                width: parent.width
                toggle: true
                label: "Hardware-accelerated decoding"
                detail: "Uses your device's video hardware when available — off by default, since it has caused playback errors on several devices"
                checked: PlayerSettingsState.preferHardwareDecoding
                onChosen: PlayerSettingsState.setPreferHardwareDecoding(!PlayerSettingsState.preferHardwareDecoding)
                onSwitched: (on) => PlayerSettingsState.setPreferHardwareDecoding(on)
                KeyNavigation.up: autoNextCard
                KeyNavigation.down: lastChannelCard
                onActiveFocusChanged: if (activeFocus) scroller.reveal(hwDecodeCard)
            }

            PlayerSettingsOption {
                id: lastChannelCard
                objectName: "lastChannelCard"
                width: parent.width
                toggle: true
                label: "Start with the last channel"
                detail: "Opens the live channel you watched last when Telvora starts with a saved account"
                checked: PlayerSettingsState.startWithLastChannel
                onChosen: PlayerSettingsState.setStartWithLastChannel(!PlayerSettingsState.startWithLastChannel)
                onSwitched: (on) => PlayerSettingsState.setStartWithLastChannel(on)
                KeyNavigation.up: hwDecodeCard
                KeyNavigation.down: audioLanguageCard
                onActiveFocusChanged: if (activeFocus) scroller.reveal(lastChannelCard)
            }

            Rectangle {
                width: parent.width
                height: 1
                color: AppTheme.outline
            }

            LanguageChoiceCard {
                id: audioLanguageCard
                objectName: "audioLanguageCard"
                width: parent.width
                label: "Preferred audio language"
                languages: PlayerSettingsState.languages
                code: PlayerSettingsState.audioLanguage
                onChosen: (code) => PlayerSettingsState.setAudioLanguage(code)
                KeyNavigation.up: lastChannelCard
                KeyNavigation.down: subtitleLanguageCard
                onActiveFocusChanged: if (activeFocus) scroller.reveal(audioLanguageCard)
            }

            LanguageChoiceCard {
                id: subtitleLanguageCard
                objectName: "subtitleLanguageCard"
                width: parent.width
                label: "Preferred subtitle language"
                languages: [{ code: "", name: "None" }].concat(PlayerSettingsState.languages)
                code: PlayerSettingsState.subtitleLanguage
                onChosen: (code) => PlayerSettingsState.setSubtitleLanguage(code)
                KeyNavigation.up: audioLanguageCard
                onActiveFocusChanged: if (activeFocus) scroller.reveal(subtitleLanguageCard)
            }
        }
    }
}
