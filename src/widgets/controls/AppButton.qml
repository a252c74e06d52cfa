import Telvora
import QtQuick
import QtQuick.Controls.Basic

// The three button looks of the theme: "primary" (filled), "outlined" and "text". The activate
// keys press it once (ActivateKeys); Space keeps the Button's own press and release.
Button {
    id: control

    property string variant: "primary"
    readonly property bool isPrimary: variant === "primary"
    readonly property bool isOutlined: variant === "outlined"
    readonly property bool isText: variant === "text"
    // The ring shows wherever focus is, however it came (a key, a screen handing it back).
    readonly property bool focusShown: activeFocus

    readonly property color foregroundColor: {
        if (!enabled)
            return AppTheme.mutedText
        if (isPrimary)
            return AppTheme.textOnPrimary
        if (isOutlined)
            return AppTheme.text
        return AppTheme.accent
    }

    font: AppTextStyles.button
    leftPadding: isText ? 12 : 24
    rightPadding: isText ? 12 : 24
    topPadding: isText ? 10 : 16
    bottomPadding: isText ? 10 : 16
    spacing: 8
    icon.color: foregroundColor
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    // What a click does, for the keys that the Button itself leaves.
    function activate() {
        if (checkable)
            toggle()
        clicked()
    }

    Keys.onPressed: (event) => {
        if (!ActivateKeys.isActivateKeyWithoutSpace(event.key))
            return
        event.accepted = true
        if (!event.isAutoRepeat && control.enabled)
            control.activate()
    }

    HoverHandler {
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    contentItem: Row {
        spacing: control.spacing
        anchors.centerIn: parent

        Image {
            visible: control.icon.source.toString() !== ""
            source: control.icon.source
            width: 18
            height: 18
            anchors.verticalCenter: parent.verticalCenter
            sourceSize: Qt.size(18, 18)
        }

        Text {
            text: control.text
            font: control.font
            color: control.foregroundColor
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
        }
    }

    background: Rectangle {
        implicitWidth: control.isText ? 48 : 120
        implicitHeight: control.isText ? 40 : 52
        radius: AppTheme.buttonRadius
        color: {
            if (control.isPrimary) {
                if (!control.enabled)
                    return AppTheme.raisedSurface
                return control.down ? Qt.darker(AppTheme.primary, 1.15)
                                    : (control.hovered ? Qt.lighter(AppTheme.primary, 1.08) : AppTheme.primary)
            }
            if (control.down)
                return Qt.rgba(1, 1, 1, 0.10)
            if (control.hovered || control.focusShown)
                return Qt.rgba(1, 1, 1, 0.05)
            return "transparent"
        }
        border.width: control.focusShown ? 2 : (control.isOutlined ? 1 : 0)
        border.color: control.focusShown ? AppTheme.accent : AppTheme.outline

        Behavior on color { ColorAnimation { duration: 140 } }
    }
}
