import Telvora
import QtQuick

// A worded button of the player's controls ("Live", "From the beginning"): a faint white pill,
// brighter with an accent ring while focused. Like the round buttons it answers the activate
// keys but Space (Space is the player's play/pause, ActivateKeys).
Item {
    id: button

    property string text: ""
    // False while its row is hidden: no clicks then.
    property bool shown: true
    readonly property bool focusShown: activeFocus
    readonly property bool hovered: hover.hovered

    signal clicked()

    implicitWidth: label.implicitWidth + 28
    implicitHeight: 36
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: text

    Keys.onPressed: (event) => {
        if (ActivateKeys.isActivateKeyWithoutSpace(event.key)) {
            event.accepted = true
            if (!event.isAutoRepeat && button.shown)
                button.clicked()
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: button.focusShown ? Qt.rgba(1, 1, 1, 0.24) : (button.hovered ? Qt.rgba(1, 1, 1, 0.18) : Qt.rgba(1, 1, 1, 0.1))
        border.width: 2.5
        border.color: button.focusShown ? AppTheme.accent
                                        : Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0)

        Behavior on color { ColorAnimation { duration: 200 } }
        Behavior on border.color { ColorAnimation { duration: 200 } }
    }

    Text {
        id: label
        anchors.centerIn: parent
        text: button.text
        color: "white"
        font.family: AppTextStyles.family
        font.weight: Font.DemiBold
        font.pixelSize: 13
    }

    MouseArea {
        anchors.fill: parent
        enabled: button.shown
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }

    HoverHandler {
        id: hover
        enabled: button.shown
    }
}
