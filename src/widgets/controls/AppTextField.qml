import Telvora
import QtQuick
import QtQuick.Controls.Basic

// A filled input field: no border when idle, accent border when focused, error border on error.
// The label floats above the text when the field has content or focus. A check message shows
// under the field, inside the field's own height, so the items below move down instead of
// being covered.
TextField {
    id: control

    property string label: ""
    property string errorText: ""
    readonly property bool hasError: errorText.length > 0
    readonly property real errorRoom: hasError ? errorLabel.implicitHeight + 8 : 0
    readonly property bool labelFloats: activeFocus || text.length > 0 || preeditText.length > 0
    property Item trailing: null

    font: AppTextStyles.bodyLarge
    color: AppTheme.text
    selectionColor: AppTheme.primary
    selectedTextColor: AppTheme.textOnPrimary
    placeholderTextColor: AppTheme.mutedText
    placeholderText: labelFloats || label.length === 0 ? hint : ""
    property string hint: ""

    leftPadding: 16
    rightPadding: 16 + (trailing ? trailing.width + 8 : 0)
    topPadding: label.length > 0 ? 26 : 16
    bottomPadding: (label.length > 0 ? 10 : 16) + errorRoom
    bottomInset: errorRoom
    verticalAlignment: TextInput.AlignVCenter
    hoverEnabled: true

    background: Rectangle {
        implicitWidth: 280
        implicitHeight: control.label.length > 0 ? 60 : 52
        radius: AppTheme.fieldRadius
        color: AppTheme.raisedSurface
        border.width: control.hasError ? 1.2 : (control.activeFocus ? 1.5 : 0)
        border.color: control.hasError ? AppTheme.error : AppTheme.accent

        Text {
            id: floatingLabel
            x: 16
            y: control.labelFloats ? 8 : (parent.height - height) / 2
            text: control.label
            font: control.labelFloats ? AppTextStyles.build(400, 12) : AppTextStyles.bodyMedium
            color: control.hasError ? AppTheme.error
                                    : (control.activeFocus ? AppTheme.accent : AppTheme.secondaryText)
            visible: control.label.length > 0

            Behavior on y { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
        }
    }

    Text {
        id: errorLabel
        objectName: "errorLabel"
        parent: control
        y: control.height - control.errorRoom + 4
        x: 16
        width: control.width - 32
        visible: control.hasError
        text: control.errorText
        font: AppTextStyles.build(400, 12)
        color: AppTheme.error
        wrapMode: Text.WordWrap
    }
}
