import Telvora
import QtQuick

// A titled text of a details page ("Overview", "Cast", "Director"); gone when the text is empty.
Column {
    id: section

    property string title: ""
    property string text: ""

    visible: text.length > 0
    spacing: 8

    Text {
        objectName: "detailsSectionTitle"
        text: section.title
        font: AppTextStyles.headlineSmall
        color: AppTheme.text
    }

    Text {
        objectName: "detailsSectionText"
        width: section.width
        text: section.text
        font: AppTextStyles.bodyLarge
        color: AppTheme.secondaryText
        wrapMode: Text.Wrap
        lineHeight: 1.25
    }
}
