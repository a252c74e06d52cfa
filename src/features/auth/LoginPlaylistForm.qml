import Telvora
import QtQuick

// The playlist form: its name, the M3U address, an optional guide address and the account's own
// user agent (optional), then "Load playlist", or "Save changes" while editing.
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
    readonly property alias userAgentField: userAgentField
    readonly property alias submitButton: submitButton
    readonly property var fields: [nameField, urlField, epgField, userAgentField]

    // Just before the request goes: the screen keeps the typed texts, or shows it is saving.
    signal sending()
    signal keyboardWanted()
    signal advanced()

    // Shows each field's message; focuses the first field that is wrong. True when all pass.
    function validate() {
        urlField.errorText = checks.m3uUrl(urlField.text)
        userAgentField.errorText = checks.userAgent(userAgentField.text)
        const invalid = [urlField, userAgentField].find(f => f.errorText.length > 0)
        if (invalid)
            invalid.forceActiveFocus()
        return !invalid
    }

    // Signs in with the playlist, or saves the account being edited, once the address passes.
    function send() {
        if (busy || !validate())
            return
        const epg = epgField.text.trim()
        sending()
        if (editing)
            checks.saveM3u(profileId, epg, urlField.text, nameField.text, userAgentField.text)
        else
            ActiveSourceState.requestLoginM3u(epg, urlField.text, nameField.text, userAgentField.text)
    }

    function fill(profile) {
        nameField.text = profile.name || ""
        urlField.text = profile.m3uUrl || ""
        epgField.text = profile.epgUrl || ""
        userAgentField.text = profile.userAgent || ""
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
        KeyNavigation.down: userAgentField
    }
    Field {
        id: userAgentField
        objectName: "m3uUserAgent"
        label: "User agent (optional)"
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        onSubmit: playlist.send()
        KeyNavigation.up: epgField
        KeyNavigation.down: submitButton
    }

    Item { width: 1; height: 2 }

    LoginSubmitButton {
        id: submitButton
        objectName: "m3uSubmit"
        text: playlist.editing ? "Save changes" : "Load playlist"
        busy: playlist.busy
        onClicked: playlist.send()
        KeyNavigation.up: userAgentField
    }

    component Field: LoginField {
        busy: playlist.busy
        onKeyboardWanted: playlist.keyboardWanted()
        onAdvanced: playlist.advanced()
    }
}
