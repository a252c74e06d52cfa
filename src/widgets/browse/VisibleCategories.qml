import Telvora
import QtQuick

// The categories of a categories state that parental control does not hide, as { id, name }
// in list order, and the one to show: the chosen one while it is visible, else the first ("" when
// none is left). A hidden choice is kept, so it comes back selected when it is visible again.
//   VisibleCategories { id: shown; source: categories; chosenId: screen.chosenCategoryId }
QtObject {
    id: shown

    property var source: null
    property var chosenId: undefined

    readonly property var list: {
        if (!shown.source)
            return []
        shown.source.count // recompute on every new list
        const locked = ParentalControlState.enabled ? ParentalControlState.lockedCategoryIds : []
        const out = []
        const model = shown.source.model
        for (let i = 0; i < model.count; ++i) {
            const category = model.get(i)
            if (locked.indexOf(category.id) < 0)
                out.push({ id: category.id, name: category.name })
        }
        return out
    }

    readonly property string selectedId: {
        if (shown.list.length === 0)
            return ""
        const chosen = shown.list.find(category => category.id === shown.chosenId)
        return chosen ? chosen.id : shown.list[0].id
    }
}
