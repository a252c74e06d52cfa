import QtQuick
import QtTest
import Telvora

// The restyled controls follow the theme's colour roles in each of their states.
Item {
    id: root
    width: 800
    height: 600

    AppButton { id: primary; text: "Sign in" }
    AppButton { id: outlined; variant: "outlined"; text: "Cancel"; y: 70 }
    AppButton { id: textButton; variant: "text"; text: "Skip for now"; y: 140 }
    AppTextField { id: field; label: "Server URL"; y: 200 }
    AppSwitch { id: toggle; y: 300 }
    AppText { id: body; textStyle: "bodyMedium"; text: "Body" }
    TransientMessageHost { id: messages }

    TestCase {
        name: "Theme"
        when: windowShown

        function test_colourRoles() {
            compare(AppTheme.background.toString(), "#070c16")
            compare(AppTheme.surface.toString(), "#0e1626")
            compare(AppTheme.accent.toString(), "#29b6f6")
            compare(AppTheme.error.toString(), "#e5484d")
        }

        function test_typeScale_data() {
            return [
                { tag: "displayLarge", style: AppTextStyles.displayLarge, weight: 800, size: 40, spacing: -0.5 },
                { tag: "headlineSmall", style: AppTextStyles.headlineSmall, weight: 700, size: 18, spacing: 0 },
                { tag: "titleMedium", style: AppTextStyles.titleMedium, weight: 600, size: 15, spacing: 0 },
                { tag: "button", style: AppTextStyles.button, weight: 700, size: 15, spacing: 0.2 },
                { tag: "label", style: AppTextStyles.label, weight: 600, size: 12, spacing: 0.6 },
            ]
        }

        function test_typeScale(data) {
            compare(data.style.weight, data.weight)
            compare(data.style.pixelSize, data.size)
            // Fonts keep letter spacing in 1/64 units.
            fuzzyCompare(data.style.letterSpacing, data.spacing, 1 / 64)
        }

        function test_styleColours() {
            compare(body.color, AppTheme.secondaryText)
            compare(AppTextStyles.colorOf("bodySmall"), AppTheme.mutedText)
            compare(AppTextStyles.colorOf("titleLarge"), AppTheme.text)
        }

        function test_primaryButtonEnabledAndDisabled() {
            compare(primary.background.color, AppTheme.primary)
            compare(primary.foregroundColor, AppTheme.textOnPrimary)
            compare(primary.background.radius, 12)
            compare(primary.leftPadding, 24)
            compare(primary.topPadding, 16)
            primary.enabled = false
            tryCompare(primary.background, "color", AppTheme.raisedSurface)
            compare(primary.foregroundColor, AppTheme.mutedText)
            primary.enabled = true
        }

        function test_outlinedAndTextButtons() {
            compare(outlined.background.border.width, 1)
            compare(outlined.background.border.color, AppTheme.outline)
            compare(outlined.foregroundColor, AppTheme.text)
            compare(textButton.foregroundColor, AppTheme.accent)
        }

        function test_fieldBorderFollowsFocusAndError() {
            compare(field.background.color, AppTheme.raisedSurface)
            compare(field.background.border.width, 0)
            field.forceActiveFocus()
            compare(field.background.border.width, 1.5)
            compare(field.background.border.color, AppTheme.accent)
            field.errorText = "Required"
            compare(field.background.border.width, 1.2)
            compare(field.background.border.color, AppTheme.error)
            field.errorText = ""
            field.focus = false
        }

        function test_switchColours() {
            toggle.checked = false
            compare(toggle.indicator.children[0].color, AppTheme.mutedText)
            toggle.checked = true
            compare(toggle.indicator.children[0].color, AppTheme.accent)
        }

        function test_transientMessageShowsThenHides() {
            TransientMessages.show("Saved", 150)
            tryCompare(messages, "showing", true)
            compare(messages.currentText, "Saved")
            tryCompare(messages, "showing", false, 2000)
        }
    }
}
