import Telvora
import QtQuick
import QtQuick.Dialogs

// Backup & restore: exports the accounts (with their passwords), favorites and settings to a
// file the user chooses, and imports such a file. The outcome is a transient message; both
// buttons wait while one runs.
SettingsPage {
    id: screen

    objectName: "backupRestoreScreen"
    title: "Backup & restore"
    leading: "back"
    initialFocus: exportButton

    property bool busy: false
    readonly property alias saveDialog: saveDialog
    readonly property alias openDialog: openDialog

    function startExport() {
        if (screen.busy)
            return
        screen.busy = true
        backup.prepareExport()
    }

    // The save dialog's answer; an empty url is a cancel.
    function saveChosen(fileUrl) {
        if (!fileUrl || fileUrl.toString() === "") {
            backup.discardExport()
            screen.busy = false
            exportButton.forceActiveFocus()
            return
        }
        backup.writeExport(fileUrl)
    }

    function startImport() {
        if (screen.busy)
            return
        openDialog.open()
    }

    // The open dialog's answer; an empty url is a cancel, which changes nothing.
    function openChosen(fileUrl) {
        if (!fileUrl || fileUrl.toString() === "") {
            importButton.forceActiveFocus()
            return
        }
        screen.busy = true
        backup.importFile(fileUrl)
    }

    BackupRestore {
        id: backup

        onExportPrepared: (error) => {
            if (error.length > 0) {
                screen.busy = false
                TransientMessages.showFailure(error)
                return
            }
            saveDialog.open()
        }
        onExportFinished: (message, failed) => {
            screen.busy = false
            if (failed)
                TransientMessages.showFailure(message)
            else
                TransientMessages.show(message)
            exportButton.forceActiveFocus()
        }
        onImportFinished: (message, failed) => {
            screen.busy = false
            if (failed)
                TransientMessages.showFailure(message)
            else
                TransientMessages.show(message)
            importButton.forceActiveFocus()
        }
    }

    FileDialog {
        id: saveDialog
        title: "Save Telvora backup"
        fileMode: FileDialog.SaveFile
        // Qt's own dialog would say "Open" in save mode too.
        acceptLabel: "Save"
        nameFilters: ["Telvora backup (*.json)"]
        defaultSuffix: "json"
        currentFolder: backup.startFolder
        selectedFile: backup.suggestedFile
        onAccepted: screen.saveChosen(selectedFile)
        onRejected: screen.saveChosen("")
    }

    FileDialog {
        id: openDialog
        title: "Choose a Telvora backup file"
        fileMode: FileDialog.OpenFile
        currentFolder: backup.startFolder
        nameFilters: ["Telvora backup (*.json)"]
        onAccepted: screen.openChosen(selectedFile)
        onRejected: screen.openChosen("")
    }

    Rectangle {
        objectName: "secretsNotice"
        width: parent.width
        height: notice.implicitHeight + 32
        radius: AppTheme.cardRadius
        color: Qt.rgba(AppTheme.warning.r, AppTheme.warning.g, AppTheme.warning.b, 0.12)
        border.width: 1
        border.color: Qt.rgba(AppTheme.warning.r, AppTheme.warning.g, AppTheme.warning.b, 0.45)

        AppIcon {
            id: warningIcon
            x: 16
            y: 16
            name: "warning"
            size: 24
            color: AppTheme.warning
        }

        Text {
            id: notice
            anchors.left: warningIcon.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 16
            y: 16
            wrapMode: Text.WordWrap
            text: "Backup files include your account passwords in plain text so accounts restore fully working. Store the file somewhere private, and only share it with people you trust with that account access."
            font: AppTextStyles.bodyMedium
            color: AppTheme.text
        }
    }

    Item { width: 1; height: 6 }

    Text {
        text: "Export"
        font: AppTextStyles.headlineSmall
        color: AppTheme.text
    }
    Text {
        width: parent.width
        wrapMode: Text.WordWrap
        text: "Save your accounts, favorites, and app settings to a file."
        font: AppTextStyles.bodyMedium
        color: AppTheme.secondaryText
    }
    AppButton {
        id: exportButton
        objectName: "exportButton"
        text: "Export backup"
        enabled: !screen.busy
        icon.source: AppIcons.url("uploadFile", enabled ? AppTheme.textOnPrimary : AppTheme.mutedText, 1.8, false)
        onClicked: screen.startExport()
    }

    Item { width: 1; height: 6 }
    Rectangle {
        width: parent.width
        height: 1
        color: AppTheme.outline
    }
    Item { width: 1; height: 6 }

    Text {
        text: "Restore"
        font: AppTextStyles.headlineSmall
        color: AppTheme.text
    }
    Text {
        width: parent.width
        wrapMode: Text.WordWrap
        text: "Import accounts and favorites from a previously exported file."
        font: AppTextStyles.bodyMedium
        color: AppTheme.secondaryText
    }
    AppButton {
        id: importButton
        objectName: "importButton"
        variant: "outlined"
        text: "Choose backup file"
        enabled: !screen.busy
        icon.source: AppIcons.url("download", enabled ? AppTheme.text : AppTheme.mutedText, 1.8, false)
        onClicked: screen.startImport()
    }

    AppBusyIndicator {
        objectName: "busyIndicator"
        visible: screen.busy
        running: screen.busy
        diameter: 36
    }
}
