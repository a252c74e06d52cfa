import Telvora
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window

// The root window: always dark, whatever the system setting.
ApplicationWindow {
    id: root

    title: "Telvora"
    width: 1280
    height: 800
    minimumWidth: 800
    minimumHeight: 560
    visible: true
    color: AppTheme.background

    palette {
        window: AppTheme.background
        windowText: AppTheme.text
        base: AppTheme.raisedSurface
        text: AppTheme.text
        button: AppTheme.primary
        buttonText: AppTheme.textOnPrimary
        highlight: AppTheme.primary
        highlightedText: AppTheme.textOnPrimary
        toolTipBase: AppTheme.highlight
        toolTipText: AppTheme.text
        placeholderText: AppTheme.mutedText
    }
    font: AppTextStyles.bodyLarge

    // Whatever the router holds: the splash, the sign-in, media sync, the home shell...
    AppNavigator {
        anchors.fill: parent
        focus: true
    }

    TransientMessageHost { objectName: "transientMessageHost" }

    // "Start with the last channel", once the saved account is back.
    LastChannelStarter {}
}
