import Telvora
import QtQuick
import QtTest

// What the settings tests share: finding items by objectName (also inside popups), the
// transient messages asked for, and signing in to the test panel.
Item {
    id: support

    // The TestCase that uses these helpers.
    property TestCase test: null

    property var messages: []

    function clearMessages() {
        support.messages = []
    }

    function lastMessage() {
        return support.messages.length > 0 ? support.messages[support.messages.length - 1] : null
    }

    Connections {
        target: TransientMessages
        function onRequested(text, durationMs, failure) {
            support.messages.push({ text: text, failure: failure })
        }
    }

    function findAll(item, name, out) {
        if (!item)
            return out
        if (item.objectName === name)
            out.push(item)
        const kids = item.children || []
        let contentIsChild = false
        for (let i = 0; i < kids.length; ++i) {
            contentIsChild = contentIsChild || kids[i] === item.contentItem
            findAll(kids[i], name, out)
        }
        // Popups and controls keep their content outside `children`.
        if (item.contentItem && item.contentItem !== item && !contentIsChild)
            findAll(item.contentItem, name, out)
        return out
    }

    function find(item, name) {
        const all = findAll(item, name, [])
        return all.length > 0 ? all[0] : null
    }

    // A page puts focus on its first control once it is shown; keys sent before that would
    // race with it.
    function waitForInitialFocus(page) {
        test.tryVerify(function () {
            const item = page.Window.activeFocusItem
            return item !== null && item !== page
        }, 3000, "the page focuses its first control")
    }

    function profileIds() {
        const ids = []
        for (let i = 0; i < ProfilesState.model.count; ++i)
            ids.push(ProfilesState.model.get(i).id)
        return ids
    }
}
