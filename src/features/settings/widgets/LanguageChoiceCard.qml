import Telvora
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// A preferred track language: one focus stop showing the chosen language. Left and Right step
// through the languages; Enter or a click opens the whole list, where Enter chooses and Escape
// closes it unchanged.
FocusableCard {
    id: card

    property string label: ""
    // Each { code, name }; a "None" entry has the code "".
    property var languages: []
    property string code: ""
    readonly property int currentIndex: indexOf(code)
    readonly property string currentName: currentIndex >= 0 ? languages[currentIndex].name : ""
    readonly property alias popup: picker

    signal chosen(string code)

    function indexOf(value) {
        for (let i = 0; i < languages.length; ++i) {
            if (languages[i].code === value)
                return i
        }
        return -1
    }

    function step(delta) {
        if (languages.length === 0)
            return
        const from = Math.max(0, currentIndex)
        const next = Math.min(languages.length - 1, Math.max(0, from + delta))
        if (next !== currentIndex)
            card.chosen(languages[next].code)
    }

    radius: 8
    autofocus: false
    height: 56
    tapCallback: function () { picker.open() }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Left)
            card.step(-1)
        else if (event.key === Qt.Key_Right)
            card.step(1)
        else
            return
        event.accepted = true
    }

    Text {
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: card.label
        color: AppTheme.text
        font: AppTextStyles.build(600, 15)
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "chevronLeft"
            size: 16
            color: AppTheme.mutedText
        }

        Text {
            objectName: "languageChoiceValue"
            anchors.verticalCenter: parent.verticalCenter
            text: card.currentName.length > 0 ? card.currentName : "Automatic"
            color: AppTheme.accent
            font: AppTextStyles.build(600, 15)
        }

        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "chevronRight"
            size: 16
            color: AppTheme.mutedText
        }
    }

    Popup {
        id: picker
        objectName: "languagePicker"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(420, (parent ? parent.width : 420) - 48)
        height: Math.min(520, (parent ? parent.height : 520) - 96)
        modal: true
        focus: true
        padding: 8
        T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.55) }
        background: Rectangle {
            radius: AppTheme.dialogRadius
            color: AppTheme.raisedSurface
            border.width: 1
            border.color: AppTheme.outline

            PopupBackKey { popup: picker }
        }
        onOpened: {
            list.currentIndex = Math.max(0, card.currentIndex)
            list.positionViewAtIndex(list.currentIndex, ListView.Center)
            list.forceActiveFocus()
        }
        onClosed: card.forceActiveFocus(Qt.OtherFocusReason)

        ListView {
            id: list
            objectName: "languageList"
            anchors.fill: parent
            clip: true
            model: card.languages
            keyNavigationEnabled: true
            highlightMoveDuration: 0
            boundsBehavior: Flickable.StopAtBounds

            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) {
                    event.accepted = true
                    if (!event.isAutoRepeat && list.currentIndex >= 0) {
                        card.chosen(card.languages[list.currentIndex].code)
                        picker.close()
                    }
                }
            }

            delegate: Rectangle {
                id: row
                required property int index
                required property var modelData
                width: ListView.view.width
                height: 40
                radius: 6
                color: ListView.isCurrentItem ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
                border.width: ListView.isCurrentItem ? 2 : 0
                border.color: AppTheme.accent

                Text {
                    anchors.fill: parent
                    leftPadding: 14
                    verticalAlignment: Text.AlignVCenter
                    text: row.modelData.name
                    color: row.modelData.code === card.code ? AppTheme.accent : AppTheme.text
                    font: AppTextStyles.build(row.modelData.code === card.code ? 700 : 400, 15)
                    elide: Text.ElideRight
                }

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        card.chosen(row.modelData.code)
                        picker.close()
                    }
                }
            }
        }
    }
}
