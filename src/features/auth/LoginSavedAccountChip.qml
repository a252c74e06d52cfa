import Telvora
import QtQuick

// One saved account: badge, name, kind and a delete button. Activating it switches to it;
// Left and Right step between the chips and their delete buttons.
FocusableCard {
    id: chip

    required property int index
    required property var model
    // The row of chips, for the neighbours.
    property Item row: null
    readonly property string profileId: model.id
    readonly property string profileName: model.name
    readonly property bool xtream: model.isXtream
    readonly property alias deleteButton: deleteButton

    signal chosen()
    signal removeRequested()
    signal downPressed()

    objectName: "savedAccountChip_" + index
    width: 230
    height: 64
    radius: AppTheme.chipRadius
    color: AppTheme.raisedSurface
    clipContent: false
    tapCallback: function () { chip.chosen() }

    Keys.onRightPressed: deleteButton.forceActiveFocus()
    Keys.onLeftPressed: {
        const previous = chip.row.itemAtIndex(chip.index - 1)
        if (previous)
            previous.deleteButton.forceActiveFocus()
    }
    Keys.onDownPressed: chip.downPressed()
    Keys.onDeletePressed: chip.removeRequested()
    onActiveFocusChanged: {
        if (activeFocus)
            chip.row.currentIndex = chip.index
    }

    Item {
        anchors.fill: parent

        Rectangle {
            id: badge
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 38
            height: 38
            radius: 19
            color: AppTheme.selectedTint

            AppIcon {
                anchors.centerIn: parent
                name: chip.xtream ? "server" : "playlist"
                size: 20
                color: AppTheme.accent
            }
        }

        Column {
            anchors.left: badge.right
            anchors.leftMargin: 10
            anchors.right: deleteButton.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Text {
                width: parent.width
                text: chip.profileName
                font: AppTextStyles.titleSmall
                color: AppTheme.text
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                text: chip.xtream ? "Xtream" : "Playlist"
                font: AppTextStyles.build(400, 12)
                color: AppTheme.mutedText
            }
        }

        AppIconButton {
            id: deleteButton
            objectName: "savedAccountDelete_" + chip.index
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            diameter: 34
            iconName: "delete"
            iconSize: 18
            iconColor: AppTheme.secondaryText
            toolTipText: "Remove"
            onClicked: chip.removeRequested()
            Keys.onLeftPressed: chip.forceActiveFocus()
            Keys.onRightPressed: {
                const next = chip.row.itemAtIndex(chip.index + 1)
                if (next)
                    next.forceActiveFocus()
            }
            Keys.onDownPressed: chip.downPressed()
        }
    }
}
