import Telvora
import QtQuick

// One catalogue on the media sync screen: its status mark, its title over its status line,
// and "Retry" while it has failed.
Rectangle {
    id: row

    property string title
    property string noun
    property string plural: ""
    property bool loading: false
    property bool failed: false
    // -1 while the catalogue has no value yet.
    property int count: -1
    // How much of the playlist has arrived ("12.4 MB of 23.1 MB"), shown while loading.
    property string progress: ""
    readonly property string statusLine: MediaSyncText.statusLine(failed, loading, count, noun, plural)
    readonly property string phase: failed ? "failed" : (loading ? "loading" : "done")
    readonly property alias retryButton: retry

    signal retryRequested()

    implicitHeight: 64
    radius: AppTheme.cardRadius
    color: Qt.rgba(AppTheme.surface.r, AppTheme.surface.g, AppTheme.surface.b, 0.72)
    border.width: 1
    border.color: row.failed ? Qt.rgba(AppTheme.error.r, AppTheme.error.g, AppTheme.error.b, 0.45) : AppTheme.outline

    Behavior on border.color { ColorAnimation { duration: 140 } }

    Item {
        id: mark
        anchors.left: parent.left
        anchors.leftMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        width: 22
        height: 22

        AppIcon {
            anchors.fill: parent
            visible: row.phase !== "loading"
            name: row.failed ? "errorCircle" : "checkCircle"
            filled: true
            size: 22
            color: row.failed ? AppTheme.error : AppTheme.success
            cutColor: AppTheme.surface
        }

        AppBusyIndicator {
            anchors.centerIn: parent
            visible: row.phase === "loading"
            diameter: 20
            strokeWidth: 2.5
        }
    }

    Column {
        anchors.left: mark.right
        anchors.leftMargin: 16
        anchors.right: retry.visible ? retry.left : (amount.visible ? amount.left : parent.right)
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3

        AppText {
            width: parent.width
            textStyle: "titleMedium"
            text: row.title
        }

        AppText {
            width: parent.width
            textStyle: "bodyMedium"
            color: row.failed ? AppTheme.error : AppTheme.secondaryText
            text: row.statusLine
        }
    }

    AppText {
        id: amount
        objectName: "progressText"
        anchors.right: parent.right
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        visible: row.phase === "loading" && row.progress.length > 0
        textStyle: "bodySmall"
        color: AppTheme.secondaryText
        text: row.progress
    }

    AppButton {
        id: retry
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        visible: row.failed
        variant: "text"
        text: "Retry"
        onClicked: row.retryRequested()
    }
}
