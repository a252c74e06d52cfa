import Telvora
import QtQuick
import QtQuick.Controls.Basic

// The login screen's scrolling page: the logo and a subtitle above the screen's parts, in a
// column centred in the page. The page scrolls to keep the focused item in view.
Flickable {
    id: flick

    property bool compact: false
    property real columnWidth: width
    property string subtitle: ""
    default property alias content: page.data

    // Keeps `item` in view, with room for its focus glow.
    function reveal(item) {
        if (!item || !flick.contentItem)
            return
        let p = item
        while (p && p !== flick.contentItem)
            p = p.parent
        if (!p)
            return
        const top = item.mapToItem(flick.contentItem, 0, 0).y - 24
        const bottom = top + item.height + 48
        if (top < flick.contentY)
            flick.contentY = Math.max(0, top)
        else if (bottom > flick.contentY + flick.height)
            flick.contentY = Math.min(Math.max(0, flick.contentHeight - flick.height), bottom - flick.height)
    }

    contentWidth: width
    contentHeight: Math.max(height, page.implicitHeight + (compact ? 48 : 80))
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    ScrollBar.vertical: ScrollBar {
        policy: flick.contentHeight > flick.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    }

    Connections {
        target: flick.Window.window
        ignoreUnknownSignals: true

        function onActiveFocusItemChanged() {
            flick.reveal(flick.Window.activeFocusItem)
        }
    }

    Column {
        id: page
        width: flick.columnWidth
        x: (flick.width - width) / 2
        y: Math.max(flick.compact ? 24 : 40, (flick.height - implicitHeight) / 2)
        spacing: flick.compact ? 14 : 22

        AppLogo {
            anchors.horizontalCenter: parent.horizontalCenter
            variant: "full"
            logoHeight: flick.compact ? 92 : 140
        }

        Text {
            objectName: "subtitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: flick.subtitle
            font: AppTextStyles.bodyLarge
            color: AppTheme.secondaryText
            wrapMode: Text.WordWrap
        }
    }
}
