import Telvora
import QtQuick

// The scrolling page of a movie or series: a 280-pixel header over the backdrop that collapses
// into a 56-pixel title bar with the back button as the page scrolls, then the content (the
// children of this item) in a column. Arrow Up and Down first move focus to the nearest
// control in that direction; where there is none, the page scrolls by 220 pixels, so a remote
// reaches the texts below the buttons. Held keys (repeats) pass on.
//   DetailsPage {
//       title: movie.name; imageUrl: backdrop
//       Text { ... }   // the content, top to bottom
//   }
FocusScope {
    id: page

    property string title: ""
    // The backdrop, or the poster; empty gives a plain block.
    property string imageUrl: ""
    readonly property real headerHeight: 280
    readonly property real barHeight: 56
    readonly property real scrollStep: 220
    readonly property alias flickable: flick
    readonly property alias backButton: backButton
    readonly property real collapse: Math.max(0, Math.min(1, flick.contentY / (headerHeight - barHeight)))
    default property alias content: column.data

    // Every control of the content that takes focus by keyboard and can be seen.
    function _focusables(root, out) {
        const kids = root.children || []
        for (let i = 0; i < kids.length; ++i) {
            const child = kids[i]
            if (!child.visible || !child.enabled)
                continue
            if (child.activeFocusOnTab)
                out.push(child)
            else
                _focusables(child, out)
        }
        // The delegates of a list (the season chips) live in its content item; a control found
        // twice does no harm.
        if (root.contentItem && root.contentItem !== root && root.contentItem.visible && !root.activeFocusOnTab)
            _focusables(root.contentItem, out)
        return out
    }

    function _inside(item, root) {
        for (let p = item; p; p = p.parent) {
            if (p === root)
                return true
        }
        return false
    }

    // The nearest control beyond the focused one in the direction of `key`, or null.
    function _nextFocus(from, key) {
        const a = from.mapToItem(null, 0, 0)
        const aRight = a.x + from.width
        const aBottom = a.y + from.height
        const aCx = a.x + from.width / 2
        const aCy = a.y + from.height / 2
        let best = null
        let bestScore = Number.MAX_VALUE
        const candidates = _focusables(column, [])
        for (let i = 0; i < candidates.length; ++i) {
            const c = candidates[i]
            if (c === from || _inside(from, c) || _inside(c, from))
                continue
            const b = c.mapToItem(null, 0, 0)
            const bRight = b.x + c.width
            const bBottom = b.y + c.height
            const bCx = b.x + c.width / 2
            const bCy = b.y + c.height / 2
            let along = -1
            let across = 0
            if (key === Qt.Key_Down && b.y >= aBottom - 1) {
                along = b.y - aBottom
                across = Math.abs(bCx - aCx)
            } else if (key === Qt.Key_Up && bBottom <= a.y + 1) {
                along = a.y - bBottom
                across = Math.abs(bCx - aCx)
            } else if (key === Qt.Key_Right && b.x >= aRight - 1 && bBottom > a.y && b.y < aBottom) {
                along = b.x - aRight
                across = Math.abs(bCy - aCy)
            } else if (key === Qt.Key_Left && bRight <= a.x + 1 && bBottom > a.y && b.y < aBottom) {
                along = a.x - bRight
                across = Math.abs(bCy - aCy)
            }
            if (along < 0)
                continue
            const score = along + across / 4
            if (score < bestScore) {
                bestScore = score
                best = c
            }
        }
        return best
    }

    function _scrollTo(y) {
        const maxY = Math.max(0, flick.contentHeight - flick.height)
        scrollAnimation.stop()
        scrollAnimation.to = Math.max(0, Math.min(maxY, y))
        scrollAnimation.start()
    }

    // Keeps a focused control in view below the title bar.
    function ensureVisible(item) {
        if (!item || !_inside(item, column) || flick.height <= 0)
            return
        const top = item.mapToItem(flick.contentItem, 0, 0).y
        const bottom = top + item.height
        if (top - page.barHeight - 16 < flick.contentY)
            _scrollTo(top - page.barHeight - 16)
        else if (bottom + 24 > flick.contentY + flick.height)
            _scrollTo(bottom + 24 - flick.height)
    }

    // Up or Down: focus first, else the page; false when the key should pass on.
    function handleKey(key) {
        const from = page.Window.activeFocusItem
        if (from && _inside(from, column)) {
            const next = _nextFocus(from, key)
            if (next) {
                next.forceActiveFocus(Qt.TabFocusReason)
                ensureVisible(next)
                return true
            }
        }
        if (key !== Qt.Key_Up && key !== Qt.Key_Down)
            return false
        if (flick.height <= 0 || flick.width <= 0)
            return false
        const target = scrollAnimation.running ? scrollAnimation.to : flick.contentY
        _scrollTo(target + (key === Qt.Key_Down ? page.scrollStep : -page.scrollStep))
        return true
    }

    Keys.onPressed: (event) => {
        if (event.isAutoRepeat)
            return
        if (event.key === Qt.Key_Up || event.key === Qt.Key_Down
                || event.key === Qt.Key_Left || event.key === Qt.Key_Right)
            event.accepted = page.handleKey(event.key)
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    Flickable {
        id: flick
        objectName: "detailsFlickable"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.y + column.height + 40
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true

        Column {
            id: column
            objectName: "detailsColumn"
            x: 40
            y: page.headerHeight + 8
            width: flick.width - 80
            spacing: 18
        }
    }

    NumberAnimation {
        id: scrollAnimation
        target: flick
        property: "contentY"
        duration: 220
        easing.type: Easing.OutCubic
    }

    // The header lies over the page and shrinks as it scrolls, down to the title bar.
    Item {
        id: header
        objectName: "detailsHeader"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: Math.max(page.barHeight, page.headerHeight - flick.contentY)
        clip: true

        Rectangle {
            anchors.fill: parent
            color: AppTheme.surface
        }

        Image {
            id: backdrop
            objectName: "detailsBackdrop"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: page.headerHeight
            source: page.imageUrl
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            sourceSize.width: Math.ceil(width * Math.max(1, Screen.devicePixelRatio))
            visible: status === Image.Ready
            opacity: 1 - page.collapse * 0.6
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.height * 0.7
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(AppTheme.background.r, AppTheme.background.g, AppTheme.background.b, 0) }
                GradientStop { position: 1; color: AppTheme.background }
            }
        }

        Rectangle {
            anchors.fill: parent
            color: AppTheme.background
            opacity: page.collapse >= 1 ? 0.92 : 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.top: parent.top
            height: page.barHeight
            spacing: 12

            AppIconButton {
                id: backButton
                objectName: "detailsBackButton"
                anchors.verticalCenter: parent.verticalCenter
                diameter: 44
                iconName: "arrowBack"
                toolTipText: "Back"
                activeFocusOnTab: false
                onClicked: Router.pop()
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - backButton.width - 36
                text: page.title
                font: AppTextStyles.titleLarge
                color: AppTheme.text
                elide: Text.ElideRight
                opacity: page.collapse >= 1 ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 120 } }
            }
        }
    }
}
