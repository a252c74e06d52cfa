import Telvora
import QtQuick

// The row above a pushed login page: back, and "Edit account" while editing. No height on the
// signed-out start page, which has nowhere to go back to.
Item {
    id: bar

    property bool shown: false
    property bool editing: false
    // Where Down leads from the back button.
    property Item below: null
    readonly property alias backButton: backButton

    signal backClicked()

    height: shown ? 64 : 0
    visible: shown

    AppIconButton {
        id: backButton
        objectName: "backButton"
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        iconName: "arrowBack"
        toolTipText: "Back"
        onClicked: bar.backClicked()
        KeyNavigation.down: bar.below
    }

    Text {
        anchors.left: backButton.right
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        visible: bar.editing
        text: "Edit account"
        font: AppTextStyles.build(700, 18)
        color: AppTheme.text
    }
}
