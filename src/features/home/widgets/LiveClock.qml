import Telvora
import QtQuick

// The time of day, read when shown and every 30 seconds after (so it may lag by as much).
Text {
    id: clock

    property date now: new Date()

    objectName: "liveClock"
    text: TextFormats.clock12(now)
    font: AppTextStyles.build(600, 16)
    color: AppTheme.text

    Timer {
        interval: 30000
        repeat: true
        running: true
        onTriggered: clock.now = new Date()
    }
}
