import Telvora
import QtQuick
import QtTest

// What the settings tests share: finding items by objectName (also inside popups), the
// transient messages asked for, and signing in to the test panel.
Item {
    id: support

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
        for (let i = 0; i < kids.length; ++i)
            findAll(kids[i], name, out)
        if (item.contentItem && item.contentItem !== item && kids.indexOf(item.contentItem) < 0)
            findAll(item.contentItem, name, out)
        return out
    }

    function find(item, name) {
        const all = findAll(item, name, [])
        return all.length > 0 ? all[0] : null
    }

    function profileIds() {
        const ids = []
        for (let i = 0; i < ProfilesState.model.count; ++i)
            ids.push(ProfilesState.model.get(i).id)
        return ids
    }
}
