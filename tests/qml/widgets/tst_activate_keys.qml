import Telvora
import QtQuick
import QtTest

// Every kind of button and clickable row answers Enter, Numpad Enter, Space and Select exactly
// once, also where a screen had added its own Enter handler; the player's round buttons leave
// Space to play/pause; a key nobody presses with goes on to the parent.
Item {
    id: root
    width: 900
    height: 400

    property int presses: 0
    property int keysSeenByParent: 0

    FocusScope {
        id: parentScope
        anchors.fill: parent
        focus: true
        Keys.onPressed: (event) => { root.keysSeenByParent += 1 }

        Row {
            x: 20
            y: 20
            spacing: 16

            AppButton {
                id: button
                text: "Play"
                onClicked: root.presses += 1
            }
            AppButton {
                id: outlined
                variant: "outlined"
                text: "Back"
                onClicked: root.presses += 1
            }
            // As a screen that added its own Enter handler has it.
            AppButton {
                id: ownHandler
                text: "Save"
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: root.presses += 1
            }
            AppIconButton {
                id: iconButton
                iconName: "search"
                onClicked: root.presses += 1
            }
            AppCheckBox {
                id: checkBox
                text: "Sports"
                onToggled: root.presses += 1
            }
            AppSwitch {
                id: toggleSwitch
                onToggled: root.presses += 1
            }
            FocusableCard {
                id: card
                width: 120
                height: 80
                tapCallback: function () { root.presses += 1 }
            }
            PlayerRoundButton {
                id: roundButton
                iconName: "play"
                onClicked: root.presses += 1
            }
            ErrorState {
                id: errorState
                width: 200
                height: 200
                message: "Failed"
                retryCallback: function () { root.presses += 1 }
            }
        }
    }

    TestCase {
        name: "ActivateKeys"
        when: windowShown

        function init() {
            root.presses = 0
            root.keysSeenByParent = 0
            checkBox.checked = false
            toggleSwitch.checked = false
        }

        function target(name) {
            switch (name) {
            case "button": return button
            case "outlined": return outlined
            case "ownHandler": return ownHandler
            case "iconButton": return iconButton
            case "checkBox": return checkBox
            case "switch": return toggleSwitch
            case "card": return card
            case "roundButton": return roundButton
            case "errorRetry": return errorState.retryButton
            }
            return null
        }

        function test_activateKeysPressOnce_data() {
            const keys = [
                { key: Qt.Key_Return, modifiers: Qt.NoModifier, label: "Enter" },
                { key: Qt.Key_Enter, modifiers: Qt.KeypadModifier, label: "Numpad Enter" },
                { key: Qt.Key_Space, modifiers: Qt.NoModifier, label: "Space" },
                { key: Qt.Key_Select, modifiers: Qt.NoModifier, label: "Select" },
            ]
            const targets = ["button", "outlined", "ownHandler", "iconButton", "checkBox", "switch", "card", "roundButton",
                             "errorRetry"]
            const rows = []
            for (const name of targets) {
                for (const k of keys) {
                    // Space is the player's play/pause, never its round buttons' press.
                    const leftToPlayer = name === "roundButton" && k.key === Qt.Key_Space
                    rows.push({ tag: name + " " + k.label, target: name, key: k.key, modifiers: k.modifiers,
                                presses: leftToPlayer ? 0 : 1 })
                }
            }
            return rows
        }

        function test_activateKeysPressOnce(data) {
            const item = target(data.target)
            verify(item, data.target)
            item.forceActiveFocus(Qt.TabFocusReason)
            verify(item.activeFocus)
            keyClick(data.key, data.modifiers)
            compare(root.presses, data.presses)
            // A second press presses again: no latch left behind.
            keyClick(data.key, data.modifiers)
            compare(root.presses, 2 * data.presses)
            // A key the item does not take for a press goes on to the parent only then.
            compare(root.keysSeenByParent, data.presses === 0 ? 2 : 0)
        }

        function test_checkBoxAndSwitchFlipOnEnter() {
            checkBox.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            verify(checkBox.checked)
            toggleSwitch.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Select)
            verify(toggleSwitch.checked)
        }

        function test_disabledButtonIgnoresEnter() {
            button.forceActiveFocus(Qt.TabFocusReason)
            button.enabled = false
            keyClick(Qt.Key_Return)
            button.enabled = true
            compare(root.presses, 0)
        }
    }
}
