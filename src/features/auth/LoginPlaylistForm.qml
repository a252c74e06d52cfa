import Telvora
import QtQuick

// The playlist form: its name, the M3U address and an optional guide address, then "Load
// playlist", or "Save changes" while editing.
Column {
    id: playlist

    // The screen's field checks and examples.
    required property LoginForm checks
    property bool editing: false
    // The account being edited.
    property string profileId: ""
    property bool busy: false
    // Where Up leads from the first field.
    property Item above: null

    readonly property alias nameField: nameField
    readonly property alias urlField: urlField
    readonly property alias epgField: epgField
    readonly property alias submitButton: submitButton
    readonly property var fields: [nameField, urlField, epgField]

    // Just before the request goes: the screen keeps the typed texts, or shows it is saving.
    signal sending()
    signal keyboardWanted()
    signal advanced()

    // Shows the address's message and focuses it when it is wrong. True when it passes.
    function validate() {
        urlField.errorText = checks.m3uUrl(urlField.text)
        if (urlField.errorText.length > 0) {
            urlField.forceActiveFocus()
            return false
        }
        return true
    }

    // Signs in with the playlist, or saves the account being edited, once the address passes.
    function send() {
        if (busy || !validate())
            return
        const epg = epgField.text.trim()
        sending()
        if (editing)
            checks.saveM3u(profileId, epg, urlField.text, nameField.text)
        else
            ActiveSourceState.requestLoginM3u(epg, urlField.text, nameField.text)
    }

    function fill(profile) {
        nameField.text = profile.name || ""
        urlField.text = profile.m3uUrl || ""
        epgField.text = profile.epgUrl || ""
    }

    objectName: "m3uForm"
    spacing: 14

    Field {
        id: nameField
        objectName: "m3uName"
        label: "Playlist name (optional)"
        hint: "e.g. My Playlist"
        nextField: urlField
        KeyNavigation.up: playlist.above
        KeyNavigation.down: urlField
    }
    Field {
        id: urlField
        objectName: "m3uUrl"
        label: "Playlist URL (M3U / M3U8)"
        hint: playlist.checks.examplePlaylistUrl
        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
        nextField: epgField
        KeyNavigation.up: nameField
        KeyNavigation.down: epgField
    }
    Field {
        id: epgField
        objectName: "m3uEpg"
        label: "EPG / XMLTV URL (optional)"
        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
        onSubmit: playlist.send()
        KeyNavigation.up: urlField
        KeyNavigation.down: submitButton
    }

    Item { width: 1; height: 2 }

    LoginSubmitButton {
        id: submitButton
        objectName: "m3uSubmit"
        text: playlist.editing ? "Save changes" : "Load playlist"
        busy: playlist.busy
        onClicked: playlist.send()
        KeyNavigation.up: epgField
    }

    component Field: LoginField {
        busy: playlist.busy
        onKeyboardWanted: playlist.keyboardWanted()
        onAdvanced: playlist.advanced()
    }
}
