import Telvora
import QtQuick
import QtQuick.Controls.Basic

// A one-line search field: the hint while empty, a search icon before the text and, while there
// is text, a clear button after it. Every edit emits `edited` with the new text; clearing empties
// the field and then emits `edited("")`. The screen owns the text (`text`) and moves focus to
// the bar itself (`forceActiveFocus()`).
FocusScope {
    id: bar

    property string hint: ""
    property alias text: field.text
    property bool autofocus: false
    readonly property alias field: field
    readonly property bool showsClear: field.text.length > 0

    signal edited(string text)

    function clear() {
        field.clear()
        bar.edited("")
        field.forceActiveFocus()
    }

    implicitWidth: 480
    implicitHeight: 52

    Component.onCompleted: {
        if (autofocus)
            field.forceActiveFocus()
    }

    AppTextField {
        id: field
        anchors.fill: parent
        focus: true
        hint: bar.hint
        leftPadding: 48
        rightPadding: bar.showsClear ? 52 : 16
        topPadding: 14
        bottomPadding: 14
        inputMethodHints: Qt.ImhNoPredictiveText
        onTextEdited: bar.edited(text)
        KeyNavigation.right: bar.showsClear && cursorPosition === length ? clearButton : null
        Keys.onEscapePressed: (event) => {
            if (text.length > 0) {
                bar.clear()
                event.accepted = true
            } else {
                event.accepted = false
            }
        }
    }

    AppIcon {
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        name: "search"
        size: 22
        color: field.activeFocus ? AppTheme.accent : AppTheme.mutedText
    }

    AppIconButton {
        id: clearButton
        objectName: "clearButton"
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        visible: bar.showsClear
        iconName: "close"
        iconSize: 20
        diameter: 38
        toolTipText: "Clear"
        KeyNavigation.left: field
        onClicked: bar.clear()
    }
}
