pragma Singleton
import QtQuick

// The keys that press whatever has focus: Enter, Numpad Enter, Space and the remote's Select.
// Every button, card and clickable row answers them once per press (a held key does not repeat
// it). Controls that press on Space by themselves (Button, CheckBox) take the other three from
// here. The one exception is the player's controls overlay: there Space is play/pause wherever
// focus is, so its round buttons answer only the other three; its sheets hold the keys while
// open, so their rows answer all four.
QtObject {
    function isActivateKey(key) {
        return key === Qt.Key_Return || key === Qt.Key_Enter || key === Qt.Key_Space || key === Qt.Key_Select
    }

    function isActivateKeyWithoutSpace(key) {
        return key === Qt.Key_Return || key === Qt.Key_Enter || key === Qt.Key_Select
    }
}
