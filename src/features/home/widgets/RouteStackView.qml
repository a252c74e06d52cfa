import Telvora
import QtQuick
import QtQuick.Controls.Basic

// A StackView that mirrors one of the router's stacks. Pages whose keys are still in the
// stack stay as they are (with their scroll position and state); the rest are popped, and
// the new ones pushed. A new router generation starts the view afresh, without transitions.
StackView {
    id: view

    // The router's pages, bottom first: maps with key, kind, location, path, extra, screen, message.
    property var entries: []
    property int generation: 0
    // function(entry) -> { component, properties }
    property var resolve: null

    property var _keys: []
    property int _generation: -1

    focus: true

    onEntriesChanged: Qt.callLater(view.sync)
    onGenerationChanged: Qt.callLater(view.sync)
    onResolveChanged: Qt.callLater(view.sync)
    Component.onCompleted: view.sync()

    function _itemFor(entry) {
        const made = view.resolve(entry)
        return { item: made.component, properties: made.properties || {} }
    }

    function _watch(item, entry) {
        // Pages pushed as screens (the account forms) say when they are finished.
        if (item && item.done !== undefined && typeof item.done.connect === "function") {
            const key = entry.key
            item.done.connect(function () { Router.popPage(key) })
        }
    }

    function _push(list, from, immediate) {
        for (let i = from; i < list.length; ++i) {
            const last = i === list.length - 1
            const made = _itemFor(list[i])
            const item = view.push(made.item, made.properties,
                                   immediate || !last ? StackView.Immediate : StackView.PushTransition)
            _watch(item, list[i])
        }
    }

    function sync() {
        if (!view.resolve)
            return
        const wanted = view.entries ? view.entries : []
        const fresh = view.generation !== view._generation
        view._generation = view.generation

        let keep = 0
        if (!fresh) {
            while (keep < view._keys.length && keep < wanted.length && view._keys[keep] === wanted[keep].key)
                ++keep
            if (keep === view._keys.length && keep === wanted.length)
                return
        }

        if (keep === 0) {
            if (view.depth > 0)
                view.clear(StackView.Immediate)
            if (wanted.length > 0) {
                const made = _itemFor(wanted[0])
                const first = view.push(made.item, made.properties, StackView.Immediate)
                _watch(first, wanted[0])
                _push(wanted, 1, fresh)
            }
        } else if (wanted.length === keep) {
            view.pop(view.get(keep - 1, StackView.DontLoad), StackView.PopTransition)
        } else {
            if (view.depth > keep)
                view.pop(view.get(keep - 1, StackView.DontLoad), StackView.Immediate)
            _push(wanted, keep, false)
        }

        view._keys = wanted.map(entry => entry.key)
        if (view.currentItem)
            view.currentItem.focus = true
    }
}
