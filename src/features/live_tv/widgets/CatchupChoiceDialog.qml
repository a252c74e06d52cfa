import Telvora
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// Enter on the programme on air of a channel with an archive: "Watch live" (focused) or "From
// the beginning". Escape, Back or a click outside closes it without a choice; focus then goes
// back to `returnFocusTo`. After a choice the player opens while the dialog fades.
AppDialog {
    id: dialog

    objectName: "catchupChoiceDialog"

    property string programmeTitle: ""
    // UTC seconds.
    property real programmeStart: 0
    property Item returnFocusTo: null
    property bool _chosen: false
    readonly property alias liveButton: liveButton
    readonly property alias fromBeginningButton: fromBeginningButton

    signal liveChosen()
    signal fromBeginningChosen()

    parent: T.Overlay.overlay
    title: programmeTitle
    message: "On air since " + TextFormats.clock12(new Date(programmeStart * 1000)) + "."

    onAboutToShow: _chosen = false
    onOpened: liveButton.forceActiveFocus(Qt.TabFocusReason)
    onClosed: {
        if (!_chosen && returnFocusTo && returnFocusTo.visible)
            returnFocusTo.forceActiveFocus(Qt.TabFocusReason)
    }

    function _choose(chosen) {
        dialog._chosen = true
        dialog.close()
        chosen()
    }

    footer: Item {
        implicitHeight: buttons.implicitHeight + 32

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            AppButton {
                id: fromBeginningButton
                objectName: "fromBeginningButton"
                anchors.verticalCenter: parent.verticalCenter
                variant: "text"
                text: "From the beginning"
                KeyNavigation.right: liveButton
                onClicked: dialog._choose(dialog.fromBeginningChosen)
            }

            AppButton {
                id: liveButton
                objectName: "watchLiveButton"
                anchors.verticalCenter: parent.verticalCenter
                text: "Watch live"
                KeyNavigation.left: fromBeginningButton
                onClicked: dialog._choose(dialog.liveChosen)
            }
        }
    }
}
