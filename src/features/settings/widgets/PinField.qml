import Telvora
import QtQuick

// A PIN field: up to 8 characters, each shown as "•" at once (never the typed character), a
// number pad asked of on-screen keyboards, nothing kept by the input method.
AppTextField {
    echoMode: TextInput.Password
    passwordCharacter: "•"
    passwordMaskDelay: 0
    maximumLength: 8
    inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhHiddenText
    width: parent ? parent.width : 280
}
