import Telvora
import QtQuick

// A row of chips, one per season; the chosen one is filled blue and asks for focus when first
// shown. Left and Right move between chips, Enter chooses one.
ListView {
    id: selector

    objectName: "seasonSelector"

    // Season maps ("number", "name", "episodes") in the source's order.
    property var seasons: []
    property int chosenNumber: 0
    property bool _focusAsked: false

    signal seasonChosen(int number)

    function indexOfChosen() {
        for (let i = 0; i < seasons.length; ++i) {
            if (seasons[i].number === chosenNumber)
                return i
        }
        return 0
    }

    function focusChosen() {
        currentIndex = indexOfChosen()
        positionViewAtIndex(currentIndex, ListView.Contain)
        if (currentItem)
            currentItem.forceActiveFocus(Qt.TabFocusReason)
    }

    height: 44
    orientation: ListView.Horizontal
    spacing: 10
    clip: false
    model: seasons
    boundsBehavior: Flickable.StopAtBounds
    keyNavigationEnabled: true
    currentIndex: indexOfChosen()
    onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)

    delegate: FocusableCard {
        id: chip

        required property int index
        required property var modelData
        readonly property bool chosen: modelData.number === selector.chosenNumber

        objectName: "seasonChip"
        height: 44
        width: label.implicitWidth + 36
        radius: 22
        autofocus: false
        focus: ListView.isCurrentItem
        color: chosen ? "#1E88E5" : AppTheme.surface
        tapCallback: function () { selector.seasonChosen(chip.modelData.number) }

        onActiveFocusChanged: {
            if (activeFocus && selector.currentIndex !== index)
                selector.currentIndex = index
        }

        Component.onCompleted: {
            if (chosen && !selector._focusAsked) {
                selector._focusAsked = true
                Qt.callLater(function () { chip.forceActiveFocus(Qt.TabFocusReason) })
            }
        }

        Text {
            id: label
            anchors.centerIn: parent
            text: chip.modelData.name
            font: AppTextStyles.build(chip.chosen ? 700 : 500, 14)
            color: chip.chosen ? "#FFFFFF" : AppTheme.secondaryText
        }
    }
}
