import Telvora
import QtQuick

// One kind's categories with a tick box each; ticked means locked. Nothing is shown while the
// list loads, when it failed or when it is empty. Left and Right move to the neighbouring
// section at the same height.
Column {
    id: section

    property string title
    // A categories state element (LiveCategoriesState, ...), watched while the section lives.
    property QtObject categories: null
    property Item neighbourLeft: null
    property Item neighbourRight: null
    readonly property bool shown: categories !== null && !categories.loading && !categories.hasError
                                  && categories.count > 0
    readonly property alias rowCount: rows.count

    signal lockChanged(string categoryId, bool locked)

    function rowAt(index) {
        return rows.itemAt(index)
    }

    // Focuses the row nearest to `index`; false when the section shows none.
    function focusRow(index) {
        if (!section.shown || rows.count === 0)
            return false
        const row = rows.itemAt(Math.max(0, Math.min(index, rows.count - 1)))
        if (!row)
            return false
        row.forceActiveFocus()
        return true
    }

    spacing: 2

    Text {
        width: parent.width
        visible: section.shown
        horizontalAlignment: Text.AlignHCenter
        text: section.title
        font: AppTextStyles.build(700, 16)
        color: AppTheme.text
        bottomPadding: 8
    }

    Repeater {
        id: rows
        model: section.shown ? section.categories.model : null

        AppCheckBox {
            id: box
            required property int index
            required property var model
            readonly property string categoryId: model.id

            objectName: "lock_" + categoryId
            width: section.width
            text: model.name
            checked: ParentalControlState.lockedCategoryIds.indexOf(box.categoryId) >= 0
            onToggled: {
                const locked = box.checked
                // The tick follows the stored state, not the click.
                box.checked = Qt.binding(() => ParentalControlState.lockedCategoryIds.indexOf(box.categoryId) >= 0)
                section.lockChanged(box.categoryId, locked)
            }
            Keys.onLeftPressed: (event) => {
                event.accepted = section.neighbourLeft !== null && section.neighbourLeft.focusRow(box.index)
            }
            Keys.onRightPressed: (event) => {
                event.accepted = section.neighbourRight !== null && section.neighbourRight.focusRow(box.index)
            }
        }
    }
}
