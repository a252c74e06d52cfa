import Telvora
import QtQuick

// The Xtream Codes form: profile name, server, username and password (with its show/hide eye),
// the account's own user agent (optional), then "Sign in", or "Save changes" while editing.
Column {
    id: xtream

    // The screen's field checks and examples.
    required property LoginForm checks
    property bool editing: false
    // The account being edited.
    property string profileId: ""
    property bool busy: false
    property bool passwordHidden: true
    // Where Up leads from the first field.
    property Item above: null

    readonly property alias nameField: nameField
    readonly property alias serverField: serverField
    readonly property alias usernameField: usernameField
    readonly property alias passwordField: passwordField
    readonly property alias userAgentField: userAgentField
    readonly property alias submitButton: submitButton
    readonly property var fields: [nameField, serverField, usernameField, passwordField, userAgentField]

    // Just before the request goes: the screen keeps the typed texts, or shows it is saving.
    signal sending()
    signal keyboardWanted()
    signal advanced()

    // Shows each field's message; focuses the first field that is wrong. True when all pass.
    function validate() {
        serverField.errorText = checks.serverUrl(serverField.text)
        usernameField.errorText = checks.requiredField(usernameField.text, "Username")
        passwordField.errorText = checks.requiredField(passwordField.text, "Password")
        userAgentField.errorText = checks.userAgent(userAgentField.text)
        const invalid = [serverField, usernameField, passwordField, userAgentField].find(f => f.errorText.length > 0)
        if (invalid)
            invalid.forceActiveFocus()
        return !invalid
    }

    // Signs in with the fields, or saves the account being edited, once they pass.
    function send() {
        if (busy || !validate())
            return
        sending()
        if (editing)
            checks.saveXtream(profileId, nameField.text, passwordField.text, serverField.text, usernameField.text,
                              userAgentField.text)
        else
            ActiveSourceState.requestLoginXtream(nameField.text, passwordField.text, serverField.text,
                                                 usernameField.text, userAgentField.text)
    }

    // An account being edited; its password comes later, from the keyring.
    function fill(profile) {
        nameField.text = profile.name || ""
        serverField.text = profile.serverUrl || ""
        usernameField.text = profile.username || ""
        userAgentField.text = profile.userAgent || ""
    }

    objectName: "xtreamForm"
    spacing: 14

    Field {
        id: nameField
        objectName: "xtreamName"
        label: "Profile name (optional)"
        hint: "e.g. Home"
        nextField: serverField
        KeyNavigation.up: xtream.above
        KeyNavigation.down: serverField
    }
    Field {
        id: serverField
        objectName: "xtreamServer"
        label: "Server URL"
        hint: xtream.checks.exampleServerUrl
        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
        nextField: usernameField
        KeyNavigation.up: nameField
        KeyNavigation.down: usernameField
    }
    Field {
        id: usernameField
        objectName: "xtreamUsername"
        label: "Username"
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        nextField: passwordField
        KeyNavigation.up: serverField
        KeyNavigation.down: passwordField
    }
    Field {
        id: passwordField
        objectName: "xtreamPassword"
        label: "Password"
        echoMode: xtream.passwordHidden ? TextInput.Password : TextInput.Normal
        passwordCharacter: "\u2022"
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
        rightPadding: 16 + eyeButton.width + 4
        onSubmit: xtream.send()
        KeyNavigation.up: usernameField
        KeyNavigation.down: userAgentField
        KeyNavigation.right: cursorPosition === length ? eyeButton : null

        AppIconButton {
            id: eyeButton
            objectName: "passwordEye"
            anchors.right: parent.right
            anchors.rightMargin: 8
            y: (parent.height - parent.errorRoom - height) / 2
            diameter: 40
            // An open eye while hidden: pressing it shows the password.
            iconName: xtream.passwordHidden ? "eye" : "eyeOff"
            iconColor: AppTheme.secondaryText
            toolTipText: xtream.passwordHidden ? "Show password" : "Hide password"
            onClicked: xtream.passwordHidden = !xtream.passwordHidden
            KeyNavigation.left: passwordField
            KeyNavigation.up: usernameField
            KeyNavigation.down: userAgentField
        }
    }
    Field {
        id: userAgentField
        objectName: "xtreamUserAgent"
        label: "User agent (optional)"
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        onSubmit: xtream.send()
        KeyNavigation.up: passwordField
        KeyNavigation.down: submitButton
    }

    Item { width: 1; height: 2 }

    LoginSubmitButton {
        id: submitButton
        objectName: "xtreamSubmit"
        text: xtream.editing ? "Save changes" : "Sign in"
        busy: xtream.busy
        onClicked: xtream.send()
        KeyNavigation.up: userAgentField
    }

    component Field: LoginField {
        busy: xtream.busy
        onKeyboardWanted: xtream.keyboardWanted()
        onAdvanced: xtream.advanced()
    }
}
