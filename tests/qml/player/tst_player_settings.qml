import Telvora
import QtQuick
import QtTest

// The player settings screen over the real settings state: every change is stored at once, the
// buffer moves by 5 within 5..60 with Left and Right, each card is one focus stop.
Item {
    id: root
    width: 1000
    height: 760

    Component {
        id: screenComponent
        PlayerSettingsScreen {
            width: root.width
            height: root.height
        }
    }

    TestCase {
        name: "PlayerSettings"
        when: windowShown

        function open() {
            const s = createTemporaryObject(screenComponent, root)
            s.forceActiveFocus()
            return s
        }

        function cleanup() {
            PlayerSettingsState.setBufferSeconds(15)
            PlayerSettingsState.setAspect(0)
            PlayerSettingsState.setAutoPlayNextEpisode(true)
            PlayerSettingsState.setPreferHardwareDecoding(false)
            PlayerSettingsState.setAudioLanguage("eng")
            PlayerSettingsState.setSubtitleLanguage("")
        }

        // The languages by keys: Left and Right step through them, Enter opens the list where
        // Down and Enter choose; subtitles start at "None".
        function test_preferredLanguages() {
            compare(PlayerSettingsState.setAudioLanguage("eng"), "")
            compare(PlayerSettingsState.setSubtitleLanguage(""), "")
            const s = open()
            const audio = s.audioLanguageCard
            const subtitle = s.subtitleLanguageCard
            audio.forceActiveFocus()
            compare(findChild(audio, "languageChoiceValue").text, "English")
            keyClick(Qt.Key_Right)
            const next = PlayerSettingsState.audioLanguage
            verify(next !== "eng" && next.length === 3, "stepped to " + next)
            compare(findChild(audio, "languageChoiceValue").text, PlayerSettingsState.languageName(next))
            keyClick(Qt.Key_Left)
            compare(PlayerSettingsState.audioLanguage, "eng")

            keyClick(Qt.Key_Down)
            verify(subtitle.activeFocus)
            compare(findChild(subtitle, "languageChoiceValue").text, "None")
            keyClick(Qt.Key_Left) // already the first
            compare(PlayerSettingsState.subtitleLanguage, "")
            keyClick(Qt.Key_Return)
            tryVerify(function () { return subtitle.popup.opened })
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryVerify(function () { return !subtitle.popup.opened })
            const first = PlayerSettingsState.languages[0]
            compare(PlayerSettingsState.subtitleLanguage, first.code)
            compare(findChild(subtitle, "languageChoiceValue").text, first.name)
            tryVerify(function () { return subtitle.activeFocus }, 2000, "focus back on the card")
            // Escape closes the list unchanged.
            keyClick(Qt.Key_Return)
            tryVerify(function () { return subtitle.popup.opened })
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return !subtitle.popup.opened })
            compare(PlayerSettingsState.subtitleLanguage, first.code)
        }

        function test_bufferKeys_data() {
            return [
                { tag: "60, Right: stays 60", start: 60, key: Qt.Key_Right, stored: 60 },
                { tag: "5, Left: stays 5", start: 5, key: Qt.Key_Left, stored: 5 },
                { tag: "15, Right: 20", start: 15, key: Qt.Key_Right, stored: 20 },
                { tag: "15, Left: 10", start: 15, key: Qt.Key_Left, stored: 10 },
                { tag: "17 from a backup, Right: 22", start: 17, key: Qt.Key_Right, stored: 22 }
            ]
        }
        function test_bufferKeys(data) {
            compare(PlayerSettingsState.setBufferSeconds(data.start), "")
            const s = open()
            verify(s.bufferStop.activeFocus, "the buffer is the first focus stop")
            compare(s.bufferSlider.value, data.start)
            compare(findChild(s, "bufferLabel").text, data.start + "s")
            keyClick(data.key)
            compare(PlayerSettingsState.bufferSeconds, data.stored)
            compare(findChild(s, "bufferLabel").text, data.stored + "s")
            verify(s.bufferStop.activeFocus, "Left and Right stay on the buffer")
            verify(!s.bufferSlider.activeFocus)
        }

        function test_dragStoresTheNearestStep() {
            PlayerSettingsState.setBufferSeconds(17)
            const s = open()
            const slider = s.bufferSlider
            // Press a little right of the middle of the track: 32.5 s snaps to a step of 5.
            mousePress(slider, slider.leftPadding + slider.availableWidth * 0.5, slider.height / 2)
            mouseRelease(slider, slider.leftPadding + slider.availableWidth * 0.5, slider.height / 2)
            const stored = PlayerSettingsState.bufferSeconds
            verify(stored % 5 === 0 && stored >= 30 && stored <= 35, "stored " + stored)
        }

        function test_fitCardsAndSwitches() {
            const s = open()
            const auto = s.fitCards[0]
            const fill = s.fitCards[1]
            verify(auto.checked)
            verify(!fill.checked)
            // Down from the buffer to the cards, one stop each; Enter chooses.
            keyClick(Qt.Key_Down)
            verify(auto.activeFocus)
            keyClick(Qt.Key_Down)
            verify(fill.activeFocus)
            keyClick(Qt.Key_Return)
            compare(PlayerSettingsState.aspect, 1)
            verify(fill.checked)
            verify(!auto.checked)
            // Clicking the other radio chooses it.
            mouseClick(auto.indicator)
            compare(PlayerSettingsState.aspect, 0)

            // The hardware decoding card twice: as it was.
            const hw = s.hwDecodeCard
            const before = PlayerSettingsState.preferHardwareDecoding
            // From the fill card: auto-next, then hardware decoding (the languages follow).
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            verify(hw.activeFocus)
            keyClick(Qt.Key_Return)
            compare(PlayerSettingsState.preferHardwareDecoding, !before)
            verify(hw.indicator.checked === !before)
            keyClick(Qt.Key_Return)
            compare(PlayerSettingsState.preferHardwareDecoding, before)

            // The auto-next switch flipped by the mouse stores its new value.
            mouseClick(s.autoNextCard.indicator)
            compare(PlayerSettingsState.autoPlayNextEpisode, false)
            verify(!s.autoNextCard.indicator.checked)
        }
    }
}
