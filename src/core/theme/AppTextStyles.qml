pragma Singleton
import QtQuick

// The type scale: Inter at the given weight and size. Each style has a font and a colour.
QtObject {
    id: styles

    readonly property string family: Qt.application.font.family

    // The base builder; screens use it for one-off sizes in the same typeface.
    function build(weight, size, letterSpacing) {
        return Qt.font({
            family: styles.family,
            weight: weight,
            pixelSize: size,
            letterSpacing: letterSpacing === undefined ? 0 : letterSpacing
        })
    }

    readonly property font displayLarge: build(800, 40, -0.5)
    readonly property font displayMedium: build(800, 32, -0.5)
    readonly property font headlineLarge: build(700, 26)
    readonly property font headlineMedium: build(700, 22)
    readonly property font headlineSmall: build(700, 18)
    readonly property font titleLarge: build(600, 17)
    readonly property font titleMedium: build(600, 15)
    readonly property font titleSmall: build(600, 13)
    readonly property font bodyLarge: build(400, 16)
    readonly property font bodyMedium: build(400, 14)
    readonly property font bodySmall: build(400, 12)
    readonly property font button: build(700, 15, 0.2)
    readonly property font label: build(600, 12, 0.6)

    function colorOf(styleName) {
        switch (styleName) {
        case "bodyMedium":
        case "label":
            return AppTheme.secondaryText
        case "bodySmall":
            return AppTheme.mutedText
        default:
            return AppTheme.text
        }
    }
}
