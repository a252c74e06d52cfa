import QtQuick
import QtQuick.Templates as T

// Back and Exit leave a popup as Escape does: a remote has no Escape key. It lives on an item
// inside the popup (its background), where the open popup does not block its own shortcut.
Shortcut {
    required property T.Popup popup

    sequences: ["Back", "Exit"]
    enabled: popup.opened && (popup.closePolicy & T.Popup.CloseOnEscape) !== 0
    onActivated: {
        if (popup instanceof T.Dialog)
            popup.reject()
        else
            popup.close()
    }
}
