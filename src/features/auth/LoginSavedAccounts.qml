import Telvora
import QtQuick

// "Saved accounts": a sideways row of chips, one per saved account, above a divider. Choosing a
// chip switches to its account; its delete button or the Delete key asks for its removal.
Column {
    id: saved

    signal switchRequested(string profileId)
    signal removalRequested(string profileId, string name, Item returnFocusTo)
    // Down from a chip: to whatever is below the row.
    signal downPressed()

    // Up from below: to the chip last focused, else the first.
    function focusCurrent() {
        const chip = chips.itemAtIndex(Math.max(0, chips.currentIndex))
        if (chip)
            chip.forceActiveFocus()
    }

    objectName: "savedAccounts"
    spacing: 8

    Text {
        text: "Saved accounts"
        font: AppTextStyles.label
        color: AppTheme.secondaryText
    }

    // The row reaches past the column on every side, so the enlarged focused chip and its glow
    // are not cut; the chips themselves line up with the column.
    Item {
        width: parent.width
        height: 64 + 8

        HorizontalWheelScrollList {
            id: chips
            objectName: "savedAccountChips"
            width: parent.width + 2 * edgeMargin
            x: -edgeMargin
            y: 4 - edgeMargin
            height: 64 + 2 * edgeMargin
            edgeMargin: 18
            spacing: 10
            keyNavigationEnabled: false
            activeFocusOnTab: false
            model: ProfilesState.model

            delegate: LoginSavedAccountChip {
                id: chip
                row: chips
                onChosen: saved.switchRequested(chip.profileId)
                onRemoveRequested: saved.removalRequested(chip.profileId, chip.profileName, chip)
                onDownPressed: saved.downPressed()
            }
        }
    }

    Rectangle {
        width: parent.width
        height: 1
        color: AppTheme.outline
    }
}
