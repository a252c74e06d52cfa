import Telvora
import QtQuick
import QtQuick.Controls.Basic

// The libraries Telvora uses, each with its version and licence, and the chosen one's full
// licence text. Up and Down choose a library; Right (or Enter) moves into the text, where Up,
// Down, Page Up, Page Down, Home and End scroll it; Left goes back to the list; Back closes.
FocusScope {
    id: view

    signal closeRequested()

    readonly property var libraries: OpenSourceLicenses.libraries
    readonly property alias list: libraryList
    readonly property alias textFlick: textFlick
    readonly property string shownText: libraryList.currentIndex >= 0 && libraryList.currentIndex < libraries.length
                                         ? OpenSourceLicenses.text(libraries[libraryList.currentIndex].key) : ""

    objectName: "licensesView"

    function scrollBy(dy) {
        textFlick.contentY = Math.max(0, Math.min(textFlick.contentHeight - textFlick.height, textFlick.contentY + dy))
    }

    Keys.onEscapePressed: view.closeRequested()
    Keys.onBackPressed: view.closeRequested()

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    // Catches clicks that would otherwise reach the page below.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = false
    }

    Item {
        id: topBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 20
        height: 48

        AppIconButton {
            id: backButton
            objectName: "licensesBack"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            diameter: 44
            iconName: "arrowBack"
            toolTipText: "Back"
            activeFocusOnTab: false
            onClicked: view.closeRequested()
        }

        Text {
            anchors.left: backButton.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "Open-source licenses"
            font: AppTextStyles.headlineLarge
            color: AppTheme.text
        }
    }

    ListView {
        id: libraryList
        objectName: "libraryList"
        anchors.top: topBar.bottom
        anchors.topMargin: 16
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: Math.min(340, view.width * 0.34)
        model: view.libraries
        spacing: 6
        clip: true
        focus: true
        keyNavigationEnabled: true
        currentIndex: 0
        highlightMoveDuration: 120
        onCurrentIndexChanged: textFlick.contentY = 0

        Keys.onRightPressed: textFlick.forceActiveFocus()
        Keys.onReturnPressed: textFlick.forceActiveFocus()
        Keys.onEnterPressed: textFlick.forceActiveFocus()

        delegate: Rectangle {
            id: row
            required property var modelData
            required property int index
            readonly property bool current: ListView.isCurrentItem

            objectName: "library_" + modelData.key
            width: libraryList.width
            height: entry.implicitHeight + 20
            radius: 10
            color: current ? AppTheme.selectedTint : "transparent"
            border.width: current && libraryList.activeFocus ? 2 : 0
            border.color: AppTheme.accent

            Column {
                id: entry
                x: 14
                y: 10
                width: row.width - 28
                spacing: 2

                Text {
                    width: parent.width
                    text: row.modelData.name
                    font: AppTextStyles.titleMedium
                    color: AppTheme.text
                    wrapMode: Text.WordWrap
                }
                Text {
                    width: parent.width
                    text: row.modelData.version + " · " + (row.modelData.license || "see licence text")
                    font: AppTextStyles.bodySmall
                    color: AppTheme.secondaryText
                    wrapMode: Text.WordWrap
                }
            }

            TapHandler {
                onTapped: {
                    libraryList.currentIndex = row.index
                    libraryList.forceActiveFocus()
                }
            }
        }
    }

    Rectangle {
        anchors.top: libraryList.top
        anchors.bottom: libraryList.bottom
        anchors.left: libraryList.right
        anchors.leftMargin: 16
        anchors.right: parent.right
        anchors.rightMargin: 24
        radius: AppTheme.cardRadius
        color: AppTheme.surface
        border.width: textFlick.activeFocus ? 2 : 1
        border.color: textFlick.activeFocus ? AppTheme.accent : AppTheme.outline

        Flickable {
            id: textFlick
            objectName: "licenseText"
            anchors.fill: parent
            anchors.margins: 16
            contentWidth: width
            contentHeight: licenseText.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            activeFocusOnTab: true

            ScrollBar.vertical: ScrollBar {
                policy: textFlick.contentHeight > textFlick.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            Keys.onLeftPressed: libraryList.forceActiveFocus()
            Keys.onUpPressed: view.scrollBy(-48)
            Keys.onDownPressed: view.scrollBy(48)
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_PageDown || event.key === Qt.Key_Space)
                    view.scrollBy(textFlick.height - 48)
                else if (event.key === Qt.Key_PageUp)
                    view.scrollBy(-(textFlick.height - 48))
                else if (event.key === Qt.Key_Home)
                    textFlick.contentY = 0
                else if (event.key === Qt.Key_End)
                    view.scrollBy(textFlick.contentHeight)
                else
                    return
                event.accepted = true
            }

            Text {
                id: licenseText
                objectName: "licenseTextBody"
                width: textFlick.width - 14
                text: view.shownText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: "monospace"
                font.pixelSize: 13
                color: AppTheme.secondaryText
            }
        }
    }
}
