import Telvora
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// A modal dialog on the raised surface: title 700/18, content 400/16.
Dialog {
    id: control

    property string message: ""

    modal: true
    anchors.centerIn: T.Overlay.overlay
    width: Math.min(460, (parent ? parent.width : 460) - 48)
    padding: 24
    topPadding: 20

    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.55) }

    background: Rectangle {
        radius: AppTheme.dialogRadius
        color: AppTheme.raisedSurface
        border.width: 1
        border.color: AppTheme.outline

        PopupBackKey { popup: control }
    }

    header: Text {
        visible: control.title.length > 0
        text: control.title
        leftPadding: 24
        rightPadding: 24
        topPadding: 22
        font: AppTextStyles.build(700, 18)
        color: AppTheme.text
        wrapMode: Text.WordWrap
    }

    contentItem: Text {
        text: control.message
        font: AppTextStyles.build(400, 16)
        color: AppTheme.secondaryText
        wrapMode: Text.WordWrap
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        spacing: 8
        padding: 16
        background: Item {}
        delegate: AppButton {
            variant: DialogButtonBox.buttonRole === DialogButtonBox.AcceptRole
                     || DialogButtonBox.buttonRole === DialogButtonBox.DestructiveRole ? "primary" : "text"
        }
    }

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 140 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 140 } }
}
