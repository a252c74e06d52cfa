import Telvora
import QtQuick
import QtTest

// FocusableCard: the same activation by mouse and keys, nothing without a callback, and the
// focus and hover looks that never move the layout.
Item {
    id: root
    width: 800
    height: 400

    property int taps: 0
    property int keysSeenByParent: 0

    Item {
        id: parentScope
        anchors.fill: parent
        Keys.onPressed: (event) => { root.keysSeenByParent += 1 }

        Row {
            x: 40
            y: 40
            spacing: 40

            FocusableCard {
                id: active
                width: 160
                height: 220
                tapCallback: function () { root.taps += 1 }
            }

            FocusableCard {
                id: inert
                width: 160
                height: 220
            }

            FocusableCard {
                id: neighbour
                width: 160
                height: 220
                tapCallback: function () {}
            }
        }
    }

    TestCase {
        name: "FocusableCard"
        when: windowShown

        function init() {
            root.taps = 0
            root.keysSeenByParent = 0
            parentScope.forceActiveFocus()
            mouseMove(root, root.width - 5, root.height - 5)
            tryCompare(active, "scale", 1.0)
        }

        function test_clickCallsTheCallback() {
            mouseClick(active)
            compare(root.taps, 1)
            mouseClick(active, 10, 10)
            compare(root.taps, 2)
            // A click does not take the focus: the highlight belongs to keys and remotes.
            verify(!active.activeFocus)
        }

        function test_activateKeys_data() {
            return [
                { tag: "Return", key: Qt.Key_Return },
                { tag: "Enter (keypad)", key: Qt.Key_Enter },
                { tag: "Space", key: Qt.Key_Space },
                { tag: "Select", key: Qt.Key_Select },
            ]
        }

        function test_activateKeys(data) {
            active.forceActiveFocus()
            keyClick(data.key)
            compare(root.taps, 1)
            // The card used the key: it does not travel on to the parent.
            compare(root.keysSeenByParent, 0)
        }

        function test_otherKeysDoNothing() {
            active.forceActiveFocus()
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Escape)
            compare(root.taps, 0)
            compare(root.keysSeenByParent, 2)
        }

        function test_withoutCallbackNothingHappens_data() {
            return [
                { tag: "click", key: -1 },
                { tag: "Return", key: Qt.Key_Return },
                { tag: "Space", key: Qt.Key_Space },
            ]
        }

        function test_withoutCallbackNothingHappens(data) {
            verify(!inert.hasCallback)
            inert.forceActiveFocus()
            if (data.key < 0) {
                mouseClick(inert)
                compare(root.keysSeenByParent, 0)
            } else {
                keyClick(data.key)
                // Not consumed: the key goes on to the parent.
                compare(root.keysSeenByParent, 1)
            }
            compare(inert.activate(), false)
            compare(root.taps, 0)
        }

        function test_focusShowsBorderAndEnlarges() {
            compare(active.scale, 1.0)
            compare(active.borderWidth, 2.5)
            active.forceActiveFocus()
            tryCompare(active, "scale", 1.045)
            verify(active.focusShown)
            verify(active.glowShown)
            const border = findChild(active, "focusBorder")
            compare(border.border.width, 2.5)
            tryCompare(border.border, "color", AppTheme.accent)
            tryCompare(findChild(active, "focusGlow"), "opacity", 1)
            // Neighbours keep their place and size.
            compare(neighbour.scale, 1.0)
            compare(neighbour.x, 400)
            active.focus = false
            parentScope.forceActiveFocus()
            tryCompare(active, "scale", 1.0)
            verify(!active.glowShown)
            tryVerify(function () { return findChild(active, "focusBorder").border.color.a === 0 })
        }

        function test_hoverGlowsOnly() {
            mouseMove(active, 20, 20)
            tryVerify(function () { return active.hovered })
            verify(active.glowShown)
            verify(!active.focusShown)
            wait(200) // longer than the 140 ms animations
            compare(active.scale, 1.0)
            compare(findChild(active, "focusBorder").border.color.a, 0)
            compare(findChild(active, "focusGlow").opacity, 1)
            mouseMove(root, root.width - 5, root.height - 5)
            tryVerify(function () { return !active.glowShown })
        }

        function test_arrowKeysMoveFocusBetweenCards() {
            active.KeyNavigation.right = inert
            active.forceActiveFocus()
            keyClick(Qt.Key_Right)
            verify(inert.activeFocus)
            verify(inert.focusShown)
            tryCompare(active, "scale", 1.0)
            active.KeyNavigation.right = null
        }
    }
}
