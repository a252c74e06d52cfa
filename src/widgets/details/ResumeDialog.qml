import Telvora
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// "Resume playback?" with "Start Over" and "Resume" (focused). Escape or a click outside closes
// it without a choice; focus then goes back to `returnFocusTo`. After a choice the player opens
// while the dialog fades, so focus stays with the player.
AppDialog {
    id: dialog

    objectName: "resumeDialog"

    // The saved position, in seconds.
    property int positionSeconds: 0
    property Item returnFocusTo: null
    property bool _chosen: false

    signal resumeChosen()
    signal startOverChosen()

    parent: T.Overlay.overlay
    title: "Resume playback?"
    message: "You left off at " + TextFormats.duration(positionSeconds) + "."

    onAboutToShow: _chosen = false
    onOpened: resumeButton.forceActiveFocus(Qt.TabFocusReason)
    onClosed: {
        if (!_chosen && returnFocusTo && returnFocusTo.visible)
            returnFocusTo.forceActiveFocus(Qt.TabFocusReason)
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
                id: startOverButton
                objectName: "startOverButton"
                anchors.verticalCenter: parent.verticalCenter
                variant: "text"
                text: "Start Over"
                KeyNavigation.right: resumeButton
                onClicked: {
                    dialog._chosen = true
                    dialog.close()
                    dialog.startOverChosen()
                }
            }

            AppButton {
                id: resumeButton
                objectName: "resumeButton"
                anchors.verticalCenter: parent.verticalCenter
                text: "Resume"
                KeyNavigation.left: startOverButton
                onClicked: {
                    dialog._chosen = true
                    dialog.close()
                    dialog.resumeChosen()
                }
            }
        }
    }
}
