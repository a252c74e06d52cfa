import Telvora
import QtQuick

// What replaces the controls when playback failed: the message with "Back" and "Retry". Once
// shown, "Retry" takes focus so that a remote user can try again at once.
Rectangle {
    id: errorView

    property string message: ""
    readonly property alias retryButton: retry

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
            if (errorView.visible && errorView.Window.window)
                retry.forceActiveFocus()
        }
    }
}
