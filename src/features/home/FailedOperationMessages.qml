import Telvora
import QtQuick

// Says why removing an account, signing out, setting a PIN or switching parental control off
// failed (mostly a keyring that refused or did not answer), as a transient message on the error
// colour. The state was kept as it was, so without it the button would seem to do nothing.
// One instance lives with the window, so the message shows whichever screen asked.
Item {
    visible: false

    Connections {
        target: ActiveSourceState

        function onOperationFinished(operation, error) {
            if (error.length > 0 && (operation === "delete" || operation === "signOut"))
                TransientMessages.showFailure(error)
        }
    }

    Connections {
        target: ParentalControlState

        function onOperationFinished(operation, error) {
            if (error.length > 0 && (operation === "setPin" || operation === "disable"))
                TransientMessages.showFailure(error)
        }
    }
}
