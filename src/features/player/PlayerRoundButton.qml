import Telvora
import QtQuick

// A round icon button of the player's controls: the white icon with 10 pixels around it, a
// faint white plate when primary (or while focused), an accent ring while focused. The activate
// keys but Space press it (Space is the player's play/pause, ActivateKeys).
Item {
    id: button

    property string iconName: ""
    property real iconSize: 24
    property bool primary: false
    property color iconColor: "white"
    // The filled look of icons that have one (the heart of a favorite).
    property bool filledIcon: false
    property string toolTipText: ""
    // False while its row is hidden (the centre row during buffering): no clicks then.
    property bool shown: true
    readonly property bool focusShown: activeFocus
    readonly property bool hovered: hover.hovered

    signal clicked()

    implicitWidth: iconSize + 20
    implicitHeight: iconSize + 20
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: toolTipText

    Keys.onPressed: (event) => {
        if (ActivateKeys.isActivateKeyWithoutSpace(event.key)) {
            event.accepted = true
            if (!event.isAutoRepeat && button.shown)
                button.clicked()
        }
    }

    Rectangle {
        objectName: "roundButtonPlate"
        anchors.fill: parent
        radius: width / 2
        color: button.primary ? Qt.rgba(1, 1, 1, 0.16)
                              : (button.focusShown ? Qt.rgba(1, 1, 1, 0.24)
                                                   : (button.hovered ? Qt.rgba(1, 1, 1, 0.1) : "transparent"))
        border.width: 2.5
        border.color: button.focusShown ? AppTheme.accent
                                        : Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0)

        Behavior on color { ColorAnimation { duration: 200 } }
        Behavior on border.color { ColorAnimation { duration: 200 } }
    }

    AppIcon {
        anchors.centerIn: parent
        name: button.iconName
        size: button.iconSize
        color: button.iconColor
        strokeWidth: 2
        filled: button.filledIcon
        cutColor: button.iconColor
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

    AppToolTip {
        visible: button.shown && button.toolTipText.length > 0 && button.hovered
        text: button.toolTipText
    }
}
