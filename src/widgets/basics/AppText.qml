import Telvora
import QtQuick

// Text in one of the named styles of the type scale, with that style's colour.
Text {
    property string textStyle: "bodyLarge"

    font: AppTextStyles[textStyle]
    color: AppTextStyles.colorOf(textStyle)
    elide: Text.ElideRight
}
