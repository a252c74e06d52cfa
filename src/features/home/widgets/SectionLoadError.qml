import Telvora
import QtQuick

// A row that could not load: one line and "Retry"; the rest of the page stays usable.
Row {
    id: error

    property var retryCallback: null
    readonly property alias retryButton: retry

    objectName: "sectionLoadError"
    spacing: 10
    leftPadding: 16

    AppIcon {
        anchors.verticalCenter: parent.verticalCenter
        name: "errorCircle"
        size: 20
        color: AppTheme.error
    }

    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: "Couldn't load this section."
        font: AppTextStyles.build(400, 14)
        color: AppTheme.secondaryText
    }

    AppButton {
        id: retry
        objectName: "sectionRetry"
        anchors.verticalCenter: parent.verticalCenter
        variant: "text"
        text: "Retry"
        onClicked: {
            if (typeof error.retryCallback === "function")
                error.retryCallback()
        }
    }
}
