import Telvora
import QtQuick

// What a screen shows when its data failed to load: the error's text and "Try again" (with
// "Back" before it when a back callback is given). Once shown, "Try again" takes focus so a
// remote user can retry at once.
EmptyState {
    id: errorState

    property var retryCallback: null
    property var backCallback: null
    readonly property bool hasBack: typeof backCallback === "function"
    readonly property alias retryButton: retry

    iconName: "cloudOff"
    title: "Something went wrong"

    Row {
        spacing: 12

        AppButton {
            id: back
            objectName: "backButton"
            visible: errorState.hasBack
            variant: "outlined"
            text: "Back"
            KeyNavigation.right: retry
            onClicked: errorState.backCallback()
        }

        AppButton {
            id: retry
            objectName: "retryButton"
            text: "Try again"
            icon.source: AppIcons.url("refresh", AppTheme.textOnPrimary, 2)
            KeyNavigation.left: errorState.hasBack ? back : null
            onClicked: {
                if (typeof errorState.retryCallback === "function")
                    errorState.retryCallback()
            }
        }
    }

    // After the first frame, if still on screen.
    Timer {
        id: focusAfterFrame
        interval: 0
        running: true
        onTriggered: {
            if (errorState.visible && errorState.Window.window)
                retry.forceActiveFocus()
        }
    }
}
