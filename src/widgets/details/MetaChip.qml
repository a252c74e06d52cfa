import Telvora
import QtQuick

// One fact of a details page: a small icon and a short text, as the source gave it.
Row {
    id: chip

    property string iconName: "info"
    property string text: ""
    property color iconColor: AppTheme.secondaryText

    spacing: 6

    AppIcon {
        anchors.verticalCenter: parent.verticalCenter
        name: chip.iconName
        size: 16
        color: chip.iconColor
    }

    Text {
        objectName: "metaChipText"
        anchors.verticalCenter: parent.verticalCenter
        text: chip.text
        font: AppTextStyles.bodyMedium
        color: AppTheme.secondaryText
    }
}
