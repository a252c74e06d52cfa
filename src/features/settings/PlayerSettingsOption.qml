import Telvora
import QtQuick
import QtQuick.Controls.Basic

// One option card of the player settings: a radio row (`toggle` false) or a switch row with a
// line of explanation (`toggle` true). The card is the focus stop; Enter or a click on it
// chooses, and the radio or switch inside answers the mouse too but never takes focus.
FocusableCard {
    id: option

    property string label: ""
    property string detail: ""
    property bool toggle: false
    property bool checked: false
    readonly property Item indicator: toggle ? switchControl : radio

    // The card was activated (or the radio tapped).
    signal chosen()
    // The switch was flipped by the mouse or touch, to `on`.
    signal switched(bool on)

    radius: 8
    autofocus: false
    height: Math.max(56, texts.implicitHeight + 24)
    tapCallback: function () { option.chosen() }

    RadioButton {
        id: radio
        objectName: "optionRadio"
        visible: !option.toggle
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        focusPolicy: Qt.NoFocus
        checked: option.checked
        // The bound value stays the truth: a tap asks, the setting answers.
        onClicked: {
            checked = Qt.binding(() => option.checked)
            option.chosen()
        }
    }

    Column {
        id: texts
        anchors.left: option.toggle ? parent.left : radio.right
        anchors.right: option.toggle ? switchControl.left : parent.right
        anchors.leftMargin: option.toggle ? 16 : 4
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Text {
            objectName: "optionLabel"
            width: parent.width
            text: option.label
            color: AppTheme.text
            font: AppTextStyles.build(option.toggle ? 600 : 400, 15)
            wrapMode: Text.WordWrap
        }

        Text {
            visible: text.length > 0
            width: parent.width
            text: option.detail
            color: AppTheme.secondaryText
            font: AppTextStyles.build(400, 13)
            wrapMode: Text.WordWrap
        }
    }

    AppSwitch {
        id: switchControl
        objectName: "optionSwitch"
        visible: option.toggle
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        focusPolicy: Qt.NoFocus
        checked: option.checked
        onToggled: {
            const on = checked
            checked = Qt.binding(() => option.checked)
            option.switched(on)
        }
    }
}
