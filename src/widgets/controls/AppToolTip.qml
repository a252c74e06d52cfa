import Telvora
import QtQuick
import QtQuick.Controls.Basic

// Highlight background, radius 8, 12-unit text.
ToolTip {
    id: control

    delay: 400
    padding: 8
    leftPadding: 10
    rightPadding: 10

    contentItem: Text {
        text: control.text
        font: AppTextStyles.build(400, 12)
        color: AppTheme.text
    }

    background: Rectangle {
        color: AppTheme.highlight
        radius: AppTheme.tooltipRadius
    }
}
