import Telvora
import QtQuick

// A text field of the login forms, with room below it for its check message. Select/Enter ask
// for the on-screen keyboard and the key goes on to the field; the action key moves to
// `nextField`, or submits in the last field unless the screen is busy.
AppTextField {
    id: field

    property Item nextField: null
    property bool busy: false

    signal submit()
    // Select/Enter was pressed: the platform's keyboard is wanted now.
    signal keyboardWanted()
    // The action key moved on to `nextField`; the keyboard should follow it there.
    signal advanced()

    width: parent ? parent.width : implicitWidth

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Select || event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
            field.keyboardWanted()
        event.accepted = false
    }

    onAccepted: {
        if (nextField) {
            nextField.forceActiveFocus()
            field.advanced()
        } else if (!busy) {
            field.submit()
        }
    }
}
