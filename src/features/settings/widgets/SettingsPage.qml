import Telvora
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// The frame of every settings page: the top bar (Back to Home on the hub, Back on the pages
// above it, the title, optional buttons at its end) over a scrolling column. Up and Down step
// through the page's controls in order, and the focused control is kept in view.
FocusScope {
    id: page

    property string title
    // "home" (the hub) or "back" (a page pushed above it).
    property string leading: "back"
    // The control that takes focus when the page is shown.
    property Item initialFocus: null
    property real maxContentWidth: 760
    default property alias content: column.data
    property alias trailing: trailingRow.data
    readonly property alias flickable: flick
    readonly property alias contentColumn: column
    readonly property real contentWidth: column.width

    // A page whose list a refresh rebuilds says where focus goes back to (function -> Item).
    property var focusTarget: null
    // The control that had focus when the page was left for one pushed above it.
    property Item _lastFocused: null

    function _usable(item) {
        return item !== null && item.visible && item.enabled && page._inside(item)
    }

    // A dialog (or any popup) that holds focus keeps it: the page's slide-in ends after a
    // dialog it opened at once has taken focus.
    function _popupHoldsFocus() {
        const overlay = T.Overlay.overlay
        for (let p = page.Window.activeFocusItem; p; p = p.parent) {
            if (p === overlay)
                return true
        }
        return false
    }

    function focusInitial() {
        if (page._popupHoldsFocus())
            return
        const target = typeof page.focusTarget === "function" ? page.focusTarget() : null
        if (target && page._usable(target))
            target.forceActiveFocus(Qt.TabFocusReason)
        else if (page._lastFocused && page._usable(page._lastFocused))
            page._lastFocused.forceActiveFocus(Qt.TabFocusReason)
        else if (page.initialFocus && page.initialFocus.visible && page.initialFocus.enabled)
            page.initialFocus.forceActiveFocus(Qt.TabFocusReason)
        else
            page._step(page, true)
    }

    function _inside(item) {
        for (let p = item; p; p = p.parent) {
            if (p === page)
                return true
        }
        return false
    }

    // Moves focus to the next (or previous) control of this page; false at the page's end.
    function _step(from, forward) {
        let next = from.nextItemInFocusChain(forward)
        const fromY = from === page ? -1 : from.mapToItem(page, 0, 0).y
        // Only the page's own controls, and no wrapping round from one end to the other: the
        // chain goes on into the rest of the window.
        for (let guard = 0; next && guard < 200; ++guard) {
            if (!page._inside(next))
                return false
            const y = next.mapToItem(page, 0, 0).y
            if (from !== page && (forward ? y < fromY : y > fromY))
                return false
            if (next !== from && next.visible && next.enabled && next.activeFocusOnTab) {
                next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                return true
            }
            next = next.nextItemInFocusChain(forward)
        }
        return false
    }

    function reveal(item) {
        if (!item || !page._inside(item) || !flick.contentItem)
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

    focus: true

    Keys.onUpPressed: (event) => {
        const from = page.Window.activeFocusItem
        event.accepted = from !== null && page._inside(from) && page._step(from, false)
    }
    Keys.onDownPressed: (event) => {
        const from = page.Window.activeFocusItem
        event.accepted = from !== null && page._inside(from) && page._step(from, true)
    }

    Component.onCompleted: Qt.callLater(page.focusInitial)
    StackView.onActivated: Qt.callLater(page.focusInitial)

    Connections {
        target: page.Window.window
        ignoreUnknownSignals: true

        function onActiveFocusItemChanged() {
            const item = page.Window.activeFocusItem
            if (item && item !== page && page._inside(item) && item.activeFocusOnTab)
                page._lastFocused = item
            page.reveal(item)
        }
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    Item {
        id: topBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 20
        height: 48

        Row {
            anchors.left: parent.left
            anchors.leftMargin: page.leading === "home" && App.isTv ? 32 : 16
            anchors.right: trailingRow.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            DesktopBackToHomeLeading {
                visible: page.leading === "home" && !App.isTv
                anchors.verticalCenter: parent.verticalCenter
            }

            AppIconButton {
                objectName: "pageBack"
                visible: page.leading === "back"
                width: visible ? implicitWidth : 0
                anchors.verticalCenter: parent.verticalCenter
                diameter: 44
                iconName: "arrowBack"
                toolTipText: "Back"
                onClicked: Router.pop()
            }

            Text {
                objectName: "pageTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: page.title
                // A top bar's title, as on every screen's bar.
                font: AppTextStyles.headlineSmall
                color: AppTheme.text
                elide: Text.ElideRight
            }
        }

        Row {
            id: trailingRow
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
        }
    }

    Flickable {
        id: flick
        anchors.top: topBar.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ScrollBar.vertical: ScrollBar {
            policy: flick.contentHeight > flick.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        Column {
            id: column
            width: Math.max(0, Math.min(page.maxContentWidth, flick.width - 64))
            x: (flick.width - width) / 2
            y: 12
            spacing: 14
        }
    }
}
