import Telvora
import QtQuick

// Sign in to an IPTV service (Xtream Codes details or a playlist URL), pick a saved account, or
// edit one. `mode`: "route" (the signed-out start), "add" (pushed "Add account") or "edit"
// (pushed with `editProfile`). `done()` asks the page's owner to close a pushed page.
FocusScope {
    id: screen

    property string mode: "route"
    property var editProfile: ({})

    signal done()
    // The platform was asked for its on-screen keyboard.
    signal keyboardRequested()

    readonly property bool editing: mode === "edit"
    readonly property bool pushed: mode === "add" || mode === "edit"
    readonly property bool compact: App.isTv
    readonly property bool showsSavedAccounts: !editing && ProfilesState.count > 0
    readonly property bool busy: ActiveSourceState.loading || saving
    property int tabIndex: 0
    property bool saving: false
    readonly property string editProfileId: editing && editProfile ? (editProfile.id || "") : ""
    // A sign-in or switch sent from this screen whose end it reports.
    property bool awaitingSignIn: false
    readonly property var fields: card.xtreamForm.fields.concat(card.playlistForm.fields)
    // What a draft remembers focus on.
    readonly property var focusables: fields.concat([card.xtreamForm.submitButton, card.playlistForm.submitButton])

    readonly property real contentWidth: {
        const limit = width < 560 ? width : 480
        return Math.max(0, Math.min(limit, width - 32))
    }

    objectName: "loginScreen"
    focus: true

    // --- actions ---------------------------------------------------------------------------

    function requestKeyboard() {
        form.requestKeyboard()
    }

    // A form is about to sign in, or to save the account being edited.
    function sending() {
        if (editing)
            saving = true
        else
            startAttempt()
    }

    function switchTo(profileId) {
        if (busy)
            return
        startAttempt()
        ActiveSourceState.requestSwitchTo(profileId)
    }

    // The router replaces this screen while the attempt runs; the form's texts wait outside it
    // for the screen that comes back if the attempt fails.
    function startAttempt() {
        awaitingSignIn = true
        const draft = { tabIndex: tabIndex }
        for (const field of fields)
            draft[field.objectName] = field.text
        // Where the keys were, so that a retry after a failure starts from the same place.
        const focused = focusables.find(item => item.activeFocus)
        if (focused)
            draft.focusedItem = focused.objectName
        SignInAttemptState.keepDraft(draft)
    }

    function focusAfterDraft(draft) {
        const item = focusables.find(item => item.objectName === draft.focusedItem)
        return item && item.visible ? item : firstField()
    }

    function restoreDraft(draft) {
        if (draft.tabIndex === undefined)
            return
        tabIndex = draft.tabIndex
        for (const field of fields) {
            if (draft[field.objectName] !== undefined)
                field.text = draft[field.objectName]
        }
    }

    function showFailure() {
        const message = SignInAttemptState.takeFailure()
        if (message.length > 0)
            TransientMessages.show(message)
    }

    function selectTab(index) {
        tabIndex = index
    }

    function firstField() {
        return card.firstField
    }

    function goBack() {
        if (pushed)
            done()
    }

    // Keeps the focused item in view while keys move through the page.
    function reveal(item) {
        page.reveal(item)
    }

    Component.onCompleted: {
        tabIndex = 0
        if (editing && editProfile) {
            if (editProfile.sourceTypeIndex === 1) {
                tabIndex = 1
                card.playlistForm.fill(editProfile)
            } else {
                card.xtreamForm.fill(editProfile)
                form.loadPassword(editProfile.id)
            }
            firstField().forceActiveFocus()
        } else {
            restoreDraft(SignInAttemptState.draft)
            focusAfterDraft(SignInAttemptState.draft).forceActiveFocus()
        }
        if (!editing)
            showFailure()
    }

    Keys.onEscapePressed: (event) => {
        event.accepted = screen.pushed
        screen.goBack()
    }
    Keys.onBackPressed: (event) => {
        event.accepted = screen.pushed
        screen.goBack()
    }

    LoginForm {
        id: form

        onKeyboardRequested: screen.keyboardRequested()
        onPasswordLoaded: (profileId, password) => {
            if (screen.editing && screen.editProfile && profileId === screen.editProfile.id)
                card.xtreamForm.passwordField.text = password
        }
        onSaveFinished: (error) => {
            if (error.length === 0) {
                screen.done()
                return
            }
            screen.saving = false
            TransientMessages.show(error)
        }
    }

    Connections {
        target: ActiveSourceState

        function onOperationFinished(operation, error) {
            if (!screen.awaitingSignIn || (operation !== "login" && operation !== "switch"))
                return
            screen.awaitingSignIn = false
            if (screen.mode === "add" && form.signInFailureMessage().length === 0)
                screen.done()
        }
    }

    // A failed attempt, wherever it was started: this screen still holds the typed texts.
    Connections {
        target: SignInAttemptState
        enabled: !screen.editing

        function onFailed() {
            screen.showFailure()
        }
    }

    // After the action key moves to the next field, the keyboard follows a moment later.
    Timer {
        id: keyboardDelay
        interval: 150
        onTriggered: screen.requestKeyboard()
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    LoginTitleBar {
        id: titleBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        shown: screen.pushed
        editing: screen.editing
        below: screen.firstField()
        onBackClicked: screen.goBack()
    }

    LoginPage {
        id: page
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        compact: screen.compact
        columnWidth: screen.contentWidth
        subtitle: screen.editing ? "Edit account details" : "Sign in to your IPTV service"

        LoginSavedAccounts {
            id: savedAccounts
            width: parent.width
            visible: screen.showsSavedAccounts
            onSwitchRequested: (profileId) => screen.switchTo(profileId)
            onRemovalRequested: (profileId, name, returnFocusTo) => removeDialog.ask(profileId, name, returnFocusTo)
            onDownPressed: card.tabs.focusCurrent()
        }

        LoginFormCard {
            id: card
            width: parent.width
            checks: form
            tabIndex: screen.tabIndex
            compact: screen.compact
            editing: screen.editing
            busy: screen.busy
            profileId: screen.editProfileId
            backButton: titleBar.backButton
            onTabChosen: (index) => screen.selectTab(index)
            onUpFromTabs: {
                if (screen.showsSavedAccounts)
                    savedAccounts.focusCurrent()
                else if (screen.pushed)
                    titleBar.backButton.forceActiveFocus()
            }
            onSending: screen.sending()
            onKeyboardWanted: screen.requestKeyboard()
            onAdvanced: keyboardDelay.restart()
        }
    }

    LoginRemoveDialog {
        id: removeDialog
        fallbackFocus: screen.firstField()
    }
}
