pragma Singleton
import QtQuick

// The one dark look. Screens name colours by these roles, never by ad-hoc values.
QtObject {
    readonly property color background: "#070C16"
    readonly property color surface: "#0E1626"
    readonly property color raisedSurface: "#16213A"
    readonly property color highlight: "#1E2C4A"
    readonly property color outline: "#23304A"
    readonly property color primary: "#1E88E5"
    readonly property color accent: "#29B6F6"
    readonly property color warning: "#FFB300"
    readonly property color error: "#E5484D"
    readonly property color success: "#2ECC71"
    readonly property color text: "#F5F7FA"
    readonly property color secondaryText: "#A7B3C8"
    readonly property color mutedText: "#6B7A96"

    readonly property color textOnPrimary: "#FFFFFF"
    readonly property color textOnError: "#FFFFFF"
    readonly property color textOnWarning: "#000000"

    // The selected-item tint: primary at 16 to 18 % opacity.
    readonly property color selectedTint: Qt.rgba(primary.r, primary.g, primary.b, 0.17)

    // Brand backdrop, top-left to bottom-right.
    readonly property var backdropStops: ["#0A162B", "#10233F", "#0D3D6B"]

    readonly property real cardRadius: 14
    readonly property real buttonRadius: 12
    readonly property real fieldRadius: 12
    readonly property real chipRadius: 20
    readonly property real dialogRadius: 16
    readonly property real sheetRadius: 20
    readonly property real messageRadius: 12
    readonly property real tooltipRadius: 8

    readonly property int themeAnimationMs: 200
}
