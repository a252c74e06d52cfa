import Telvora
import QtQuick

// What replaces the controls when playback failed: the message with "Back" and "Retry". Once
// shown, "Retry" takes focus so that a remote user can try again at once, unless a sheet or the
// switcher above holds it (`mayTakeFocus`): then when that closes.
Rectangle {
    id: errorView

    property string message: ""
    property bool mayTakeFocus: true
    readonly property alias retryButton: retry
    // A layer over everything below it: while shown, focus belongs inside it.
    readonly property bool modalLayer: true

    // One of its two buttons has focus.
    readonly property bool holdsFocus: back.activeFocus || retry.activeFocus

    // Once hidden: neither button keeps the focus for the screen to hand back later.
    function releaseFocus() {
        back.focus = false
        retry.focus = false
    }

    // Called when what lay above it has closed.
    function takeFocus() {
        if (errorView.visible && errorView.Window.window)
            retry.forceActiveFocus(Qt.TabFocusReason)
    }

    signal backClicked()
    signal retryClicked()

    color: Qt.rgba(0, 0, 0, 0.87)

    // Swallows clicks so that nothing underneath reacts.
    MouseArea {
        anchors.fill: parent
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 560)
        spacing: 16

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "errorCircle"
            size: 56
            color: AppTheme.error
        }

        AppText {
            objectName: "errorMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textStyle: "bodyLarge"
            color: "white"
            elide: Text.ElideNone
            text: errorView.message
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12

            AppButton {
                id: back
                objectName: "errorBackButton"
                variant: "outlined"
                text: "Back"
                KeyNavigation.right: retry
                onClicked: errorView.backClicked()
            }

            AppButton {
                id: retry
                objectName: "errorRetryButton"
                text: "Retry"
                KeyNavigation.left: back
                onClicked: errorView.retryClicked()
            }
        }
    }

    // After the frame that shows the view.
    onVisibleChanged: if (visible) focusAfterFrame.restart()
    Component.onCompleted: if (visible) focusAfterFrame.restart()

    Timer {
        id: focusAfterFrame
        interval: 0
        onTriggered: {
            if (errorView.mayTakeFocus)
                errorView.takeFocus()
        }
    }
}
