import Telvora
import QtQuick

// Shows transient messages one at a time: floating, highlight background, radius 12, 400/16 text.
Item {
    id: host

    property var queue: []
    readonly property alias currentText: label.text
    property bool currentIsFailure: false
    readonly property bool showing: bubble.opacity > 0

    anchors.fill: parent
    z: 1000

    function showNext() {
        if (queue.length === 0)
            return
        const next = queue.shift()
        label.text = next.text
        host.currentIsFailure = next.failure
        hideTimer.interval = next.durationMs
        bubble.opacity = 1
        hideTimer.restart()
    }

    Connections {
        target: TransientMessages
        function onRequested(text, durationMs, failure) {
            host.queue.push({ text: text, durationMs: durationMs, failure: failure })
            if (!hideTimer.running)
                host.showNext()
        }
    }

    Timer {
        id: hideTimer
        onTriggered: {
            bubble.opacity = 0
            gapTimer.restart()
        }
    }

    Timer {
        id: gapTimer
        interval: 200
        onTriggered: host.showNext()
    }

    Rectangle {
        id: bubble
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: Math.min(label.implicitWidth + 40, host.width - 48)
        height: label.implicitHeight + 28
        radius: AppTheme.messageRadius
        color: host.currentIsFailure ? AppTheme.error : AppTheme.highlight
        opacity: 0
        visible: opacity > 0

        Behavior on opacity { NumberAnimation { duration: 180 } }

        Text {
            id: label
            anchors.centerIn: parent
            width: parent.width - 40
            font: AppTextStyles.build(400, 16)
            color: host.currentIsFailure ? AppTheme.textOnError : AppTheme.text
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
