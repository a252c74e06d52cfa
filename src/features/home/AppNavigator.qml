import Telvora
import QtQuick

// Shows what the router holds: one stack of full-window pages (the home shell is one of them),
// and turns Escape, the Back key and the mouse's back button into the back action.
FocusScope {
    id: navigator

    objectName: "appNavigator"

    readonly property Item currentPage: pages.currentItem

    function back() {
        const page = pages.currentItem
        if (page && typeof page.handleBack === "function")
            return page.handleBack()
        return Router.back()
    }

    focus: true

    RouteScreens {
        id: screens
    }

    FailedOperationMessages {}

    RouteStackView {
        id: pages
        anchors.fill: parent
        entries: Router.pages
        generation: Router.generation
        resolve: screens.resolve
        focus: true
    }

    // Reached only by keys that nothing on the page took for itself (a field, a dialog).
    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Escape && event.key !== Qt.Key_Back && event.key !== Qt.Key_Exit)
            return
        event.accepted = true
        if (!event.isAutoRepeat)
            navigator.back()
    }

    // A failed sign-in or switch while signed in: the user stays signed in, so no sign-in screen
    // comes back to show it (signed out, the login screen that the router brings takes it).
    Connections {
        target: SignInAttemptState

        function onFailed() {
            Qt.callLater(navigator.showUntakenFailure)
        }
    }

    function showUntakenFailure() {
        if (!ActiveSourceState.signedIn)
            return
        const message = SignInAttemptState.takeFailure()
        if (message.length === 0)
            return
        SignInAttemptState.forgetDraft()
        TransientMessages.show(message)
    }

    TapHandler {
        acceptedButtons: Qt.BackButton
        onTapped: navigator.back()
    }
}
