import Telvora
import QtQuick

// One destination of the sidebar: icon and label side by side when wide, stacked when compact.
Item {
    id: item

    property string label
    property string iconName
    property bool current: false
    property bool compact: false
    // The focus highlight shows while the item holds keyboard or remote focus.
    readonly property bool showsFocus: activeFocus
    readonly property bool hovered: hover.hovered
    readonly property alias toolTip: tip

    signal activated()

    implicitHeight: compact ? 64 : 52
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: item.activated()

    Keys.onPressed: (event) => {
        switch (event.key) {
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Space:
        case Qt.Key_Select:
            event.accepted = true
            if (!event.isAutoRepeat)
                item.activated()
            break
        }
    }

    Rectangle {
        id: background
        anchors.fill: parent
        radius: 10
        color: item.current ? Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.16)
                            : (item.showsFocus || item.hovered ? AppTheme.highlight : "transparent")
        border.width: item.showsFocus ? 2 : 0
        border.color: AppTheme.accent

        Behavior on color { ColorAnimation { duration: 140 } }
        Behavior on border.width { NumberAnimation { duration: 140 } }
    }

    AppIcon {
        id: glyph
        name: item.iconName
        filled: item.current
        size: 24
        color: item.current ? AppTheme.accent : AppTheme.secondaryText
        x: item.compact ? (item.width - width) / 2 : 16
        y: item.compact ? 11 : (item.height - height) / 2
    }

    Text {
        id: wideLabel
        visible: !item.compact
        anchors.left: glyph.right
        anchors.leftMargin: 14
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: item.label.toUpperCase()
        font: AppTextStyles.build(700, 14, 0.6)
        color: item.current ? AppTheme.text : AppTheme.secondaryText
        elide: Text.ElideRight

        Behavior on color { ColorAnimation { duration: 140 } }
    }

    Text {
        id: compactLabel
        visible: item.compact
        anchors.top: glyph.bottom
        anchors.topMargin: 5
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        horizontalAlignment: Text.AlignHCenter
        text: item.label
        font: AppTextStyles.build(600, 10, 0.6)
        color: item.current ? AppTheme.accent : AppTheme.secondaryText
        elide: Text.ElideRight
        maximumLineCount: 1

        Behavior on color { ColorAnimation { duration: 140 } }
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }

    TapHandler {
        onTapped: item.activated()
    }

    AppToolTip {
        id: tip
        text: item.label
        visible: item.compact && (item.hovered || item.showsFocus)
        // Beside the narrow sidebar rather than over the item above.
        x: item.width + 10
        y: (item.height - implicitHeight) / 2
    }
}
