import Telvora
import QtQuick

// The frame around the seven sections: the sidebar (wide, compact or hidden by section), a
// divider, and the current section's own stack under the offline banner. Every section keeps
// its stack and screen state while another one is shown.
FocusScope {
    id: shell

    objectName: "homeShell"
    // What each page shows (RouteScreens).
    property var screens: null
    // Whether the device is online; null until known. This program always reports online.
    property var online: true
    // The remote-control focus rules apply to the television form factor.
    property bool tv: App.isTv

    readonly property int currentIndex: Router.currentBranch
    readonly property string currentLabel: Router.branchLabels[currentIndex] || ""
    // Decided by the label of the current section; the window size plays no part.
    readonly property string sidebarMode: {
        if (["Live TV", "Movies", "Series"].indexOf(currentLabel) >= 0)
            return "compact"
        if (["Search", "Favorites", "Settings"].indexOf(currentLabel) >= 0)
            return "hidden"
        return "wide"
    }
    readonly property bool offlineBannerShown: online !== null && online !== undefined && online === false
    readonly property Item sidebar: sidebarLoader.item

    // Selecting a destination: its section, or its first location when it is already shown.
    function select(index) {
        // Chosen from the sidebar by key: focus stays on the sidebar rather than moving to
        // the section that comes up.
        const fromSidebar = shell.sidebar !== null && shell.sidebar.hasFocusedItem()
        Router.switchBranch(index)
        if (fromSidebar || index === 0)
            Qt.callLater(shell.focusCurrentSidebarItem)
    }

    // The back action: pops within the section; on any section but Home it selects Home.
    // False when it is left to the platform (Home with nothing to pop).
    function handleBack() {
        if (Router.pop())
            return true
        if (currentIndex !== 0) {
            select(0)
            return true
        }
        return false
    }

    // The page on top of the current section's stack.
    function currentSectionPage() {
        const section = sectionRepeater.itemAt(shell.currentIndex)
        return section && section.item ? section.item.currentItem : null
    }

    // However Home comes back (Back, "Back to Home", a link), focus lands on Home's entry, so
    // the keyboard goes on from there on any form factor instead of from a hidden control.
    onCurrentIndexChanged: {
        if (currentIndex === 0)
            Qt.callLater(shell.focusCurrentSidebarItem)
    }

    function focusCurrentSidebarItem() {
        if (shell.sidebar)
            shell.sidebar.focusItem(shell.currentIndex)
    }

    // Every item of `root` that takes focus by keyboard and can be seen.
    function _focusables(root, out) {
        const children = root.children
        for (let i = 0; i < children.length; ++i) {
            const child = children[i]
            if (!child.visible || !child.enabled)
                continue
            if (child.activeFocusOnTab)
                out.push(child)
            _focusables(child, out)
        }
        return out
    }

    // The nearest focusable item of the content that lies wholly to the left of `from`.
    function _leftOf(from) {
        if (!from)
            return null
        const origin = from.mapToItem(null, 0, 0)
        const fromCentreY = origin.y + from.height / 2
        let best = null
        let bestScore = Number.MAX_VALUE
        const candidates = _focusables(content, [])
        for (let i = 0; i < candidates.length; ++i) {
            const c = candidates[i]
            if (c === from)
                continue
            const p = c.mapToItem(null, 0, 0)
            const right = p.x + c.width
            if (right > origin.x + 1)
                continue
            const dx = origin.x - right
            const dy = Math.abs(p.y + c.height / 2 - fromCentreY)
            const score = dx + 2 * dy
            if (score < bestScore) {
                bestScore = score
                best = c
            }
        }
        return best
    }

    // From the sidebar into the content: the focusable item nearest to the sidebar's edge at
    // the height of the item focus leaves.
    function focusContent(from) {
        // A screen that knows where focus enters it says so.
        const page = shell.currentSectionPage()
        if (page && typeof page.takeFocusFromShell === "function" && page.takeFocusFromShell())
            return
        const origin = from ? from.mapToItem(null, 0, from.height / 2) : Qt.point(0, 0)
        const candidates = _focusables(content, [])
        let best = null
        let bestScore = Number.MAX_VALUE
        for (let i = 0; i < candidates.length; ++i) {
            const c = candidates[i]
            const p = c.mapToItem(null, 0, 0)
            const score = p.x + 2 * Math.abs(p.y + c.height / 2 - origin.y)
            if (score < bestScore) {
                bestScore = score
                best = c
            }
        }
        if (best)
            best.forceActiveFocus(Qt.TabFocusReason)
    }

    // Keyboard and remote start on the sidebar, at the current section, so Down and Enter work
    // without a first Tab.
    Component.onCompleted: Qt.callLater(shell.focusCurrentSidebarItem)

    Loader {
        id: sidebarLoader
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        // Hidden means gone: it comes back at its width, without a change to animate.
        active: shell.sidebarMode !== "hidden"

        sourceComponent: NavigationSidebar {
            compact: shell.sidebarMode === "compact"
            currentIndex: shell.currentIndex
            labels: Router.branchLabels
            onSelected: (index) => shell.select(index)
            onRightRequested: (from) => shell.focusContent(from)
        }
    }

    Rectangle {
        id: divider
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        // Placed by the sidebar's own width: an inactive loader keeps its last one.
        x: sidebarLoader.active && sidebarLoader.item ? sidebarLoader.item.width : 0
        width: sidebarLoader.active ? 1 : 0
        visible: sidebarLoader.active
        color: AppTheme.outline
    }

    Item {
        id: content
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: divider.right
        anchors.right: parent.right

        // A remote moves left through the content; at its left edge, onto the sidebar. On every
        // form factor: a desktop is driven by a remote too.
        Keys.onPressed: (event) => {
            if (event.key !== Qt.Key_Left || event.isAutoRepeat || !shell.sidebar)
                return
            const target = shell._leftOf(shell.Window.activeFocusItem)
            if (target)
                target.forceActiveFocus(Qt.TabFocusReason)
            else
                shell.focusCurrentSidebarItem()
            event.accepted = true
        }

        OfflineBanner {
            id: banner
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            visible: shell.offlineBannerShown
            height: visible ? implicitHeight : 0
        }

        Item {
            id: sections
            anchors.top: banner.bottom
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right

            Repeater {
                id: sectionRepeater
                model: Router.branchLabels.length

                Loader {
                    id: section
                    required property int index
                    readonly property var entries: Router.branches[index] || []

                    anchors.fill: parent
                    // A section's stack is made when it is first shown and kept from then on.
                    active: entries.length > 0
                    visible: index === shell.currentIndex
                    focus: visible

                    sourceComponent: RouteStackView {
                        entries: section.entries
                        generation: Router.generation
                        resolve: shell.screens ? shell.screens.resolve : null
                    }
                }
            }
        }
    }
}
