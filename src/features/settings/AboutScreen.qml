import Telvora
import QtQuick

// About & support: the version, what Telvora is, the open-source licences and the support
// address. The licences open as a page of their own over this one; Back closes them again.
SettingsPage {
    id: screen

    objectName: "aboutScreen"
    title: "About & support"
    leading: "back"
    maxContentWidth: 640
    initialFocus: licensesRow

    readonly property bool licensesShown: licensesLoader.active

    function openLicenses() {
        licensesLoader.active = true
    }

    function closeLicenses() {
        licensesLoader.active = false
        licensesRow.forceActiveFocus()
    }

    AppLogo {
        anchors.horizontalCenter: parent.horizontalCenter
        variant: "full"
        logoHeight: 120
    }

    Text {
        objectName: "versionLine"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: "Version " + OpenSourceLicenses.version + " (" + OpenSourceLicenses.buildNumber + ")"
        font: AppTextStyles.titleMedium
        color: AppTheme.secondaryText
    }

    Text {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: "Telvora is a general-purpose IPTV player. It doesn't host, sell, or provide any TV, movie, or series content itself — connect it to a service you already subscribe to using its Xtream Codes or M3U playlist details."
        font: AppTextStyles.bodyLarge
        color: AppTheme.text
        lineHeight: 1.15
    }

    Rectangle {
        width: parent.width
        height: 1
        color: AppTheme.outline
    }

    SettingsTile {
        id: licensesRow
        objectName: "licensesRow"
        iconName: "document"
        title: "Open-source licenses"
        tapCallback: function () { screen.openLicenses() }
    }

    SettingsTile {
        objectName: "supportRow"
        iconName: "mail"
        title: "Contact support"
        line: OpenSourceLicenses.supportEmail
        chevron: false
        // Nothing is shown when no mail program takes the link.
        tapCallback: function () { Qt.openUrlExternally("mailto:" + OpenSourceLicenses.supportEmail) }
    }

    Loader {
        id: licensesLoader
        parent: screen
        anchors.fill: parent
        z: 10
        active: false
        sourceComponent: LicensesView {
            focus: true
            onCloseRequested: screen.closeLicenses()
        }
        onLoaded: item.forceActiveFocus()
    }
}
