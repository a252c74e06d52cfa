import Telvora
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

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
    property bool passwordHidden: true
    property bool saving: false
    // A sign-in or switch sent from this screen whose end it reports.
    property bool awaitingSignIn: false
    readonly property var fields: [xtreamName, xtreamServer, xtreamUsername, xtreamPassword, m3uName, m3uUrl, m3uEpg]

    readonly property real contentWidth: {
        const limit = width < 560 ? width : 480
        return Math.max(0, Math.min(limit, width - 32))
    }

    objectName: "loginScreen"
    focus: true

    // --- actions ---------------------------------------------------------------------------

    function isKeyboardKey(key) {
        return key === Qt.Key_Select || key === Qt.Key_Return || key === Qt.Key_Enter
    }

    function requestKeyboard() {
        form.requestKeyboard()
    }

    // Moves to the next field with the action key; the keyboard follows a moment later.
    function advanceTo(field) {
        field.forceActiveFocus()
        keyboardDelay.restart()
    }

    function submitXtream() {
        if (busy)
            return
        xtreamServer.errorText = form.serverUrl(xtreamServer.text)
        xtreamUsername.errorText = form.requiredField(xtreamUsername.text, "Username")
        xtreamPassword.errorText = form.requiredField(xtreamPassword.text, "Password")
        const invalid = [xtreamServer, xtreamUsername, xtreamPassword].find(f => f.errorText.length > 0)
        if (invalid) {
            invalid.forceActiveFocus()
            return
        }
        if (editing) {
            saving = true
            form.saveXtream(editProfile.id, xtreamName.text, xtreamPassword.text, xtreamServer.text,
                            xtreamUsername.text)
        } else {
            startAttempt()
            ActiveSourceState.requestLoginXtream(xtreamName.text, xtreamPassword.text, xtreamServer.text,
                                                 xtreamUsername.text)
        }
    }

    function submitM3u() {
        if (busy)
            return
        m3uUrl.errorText = form.m3uUrl(m3uUrl.text)
        if (m3uUrl.errorText.length > 0) {
            m3uUrl.forceActiveFocus()
            return
        }
        const epg = m3uEpg.text.trim()
        if (editing) {
            saving = true
            form.saveM3u(editProfile.id, epg, m3uUrl.text, m3uName.text)
        } else {
            startAttempt()
            ActiveSourceState.requestLoginM3u(epg, m3uUrl.text, m3uName.text)
        }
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
        const focused = fields.concat([xtreamSubmit, m3uSubmit]).find(item => item.activeFocus)
        if (focused)
            draft.focusedItem = focused.objectName
        SignInAttemptState.keepDraft(draft)
    }

    function focusAfterDraft(draft) {
        const item = fields.concat([xtreamSubmit, m3uSubmit]).find(item => item.objectName === draft.focusedItem)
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

    function askRemoval(profileId, name, returnFocusTo) {
        removeDialog.profileId = profileId
        removeDialog.profileName = name
        removeDialog.returnFocusTo = returnFocusTo
        removeDialog.open()
    }

    function selectTab(index) {
        tabIndex = index
    }

    function firstField() {
        return tabIndex === 0 ? xtreamName : m3uName
    }

    // From the saved accounts down to the tabs (or the first field).
    function focusBelowChips() {
        (tabIndex === 0 ? xtreamTab : playlistTab).forceActiveFocus()
    }

    // Up from the tabs to the first saved account.
    function focusChips() {
        const first = chips.itemAtIndex(Math.max(0, chips.currentIndex))
        if (first)
            first.forceActiveFocus()
    }

    function goBack() {
        if (pushed)
            done()
    }

    // Keeps the focused item in view while keys move through the page.
    function reveal(item) {
        if (!item || !flick.contentItem)
            return
        let p = item
        while (p && p !== flick.contentItem)
            p = p.parent
        if (!p)
            return
        const top = item.mapToItem(flick.contentItem, 0, 0).y - 24
        const bottom = top + item.height + 48
        if (top < flick.contentY)
            flick.contentY = Math.max(0, top)
        else if (bottom > flick.contentY + flick.height)
            flick.contentY = Math.min(Math.max(0, flick.contentHeight - flick.height), bottom - flick.height)
    }

    Component.onCompleted: {
        tabIndex = 0
        if (editing && editProfile) {
            if (editProfile.sourceTypeIndex === 1) {
                tabIndex = 1
                m3uName.text = editProfile.name || ""
                m3uUrl.text = editProfile.m3uUrl || ""
                m3uEpg.text = editProfile.epgUrl || ""
            } else {
                xtreamName.text = editProfile.name || ""
                xtreamServer.text = editProfile.serverUrl || ""
                xtreamUsername.text = editProfile.username || ""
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
                xtreamPassword.text = password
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

    Connections {
        target: screen.Window.window
        ignoreUnknownSignals: true

        function onActiveFocusItemChanged() {
            screen.reveal(screen.Window.activeFocusItem)
        }
    }

    Timer {
        id: keyboardDelay
        interval: 150
        onTriggered: screen.requestKeyboard()
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    // --- title bar (pushed pages) ----------------------------------------------------------

    Item {
        id: titleBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: screen.pushed ? 64 : 0
        visible: screen.pushed

        AppIconButton {
            id: backButton
            objectName: "backButton"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            iconName: "arrowBack"
            toolTipText: "Back"
            onClicked: screen.goBack()
            KeyNavigation.down: screen.firstField()
        }

        Text {
            anchors.left: backButton.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            visible: screen.editing
            text: "Edit account"
            font: AppTextStyles.build(700, 18)
            color: AppTheme.text
        }
    }

    // --- the page ----------------------------------------------------------------------------

    Flickable {
        id: flick
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: Math.max(height, page.implicitHeight + (screen.compact ? 48 : 80))
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ScrollBar.vertical: ScrollBar {
            policy: flick.contentHeight > flick.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        Column {
            id: page
            width: screen.contentWidth
            x: (flick.width - width) / 2
            y: Math.max(screen.compact ? 24 : 40, (flick.height - implicitHeight) / 2)
            spacing: screen.compact ? 14 : 22

            AppLogo {
                anchors.horizontalCenter: parent.horizontalCenter
                variant: "full"
                logoHeight: screen.compact ? 92 : 140
            }

            Text {
                objectName: "subtitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: screen.editing ? "Edit account details" : "Sign in to your IPTV service"
                font: AppTextStyles.bodyLarge
                color: AppTheme.secondaryText
                wrapMode: Text.WordWrap
            }

            // Saved accounts
            Column {
                id: savedSection
                objectName: "savedAccounts"
                width: parent.width
                visible: screen.showsSavedAccounts
                spacing: 8

                Text {
                    text: "Saved accounts"
                    font: AppTextStyles.label
                    color: AppTheme.secondaryText
                }

                // The row reaches past the column on every side, so the enlarged focused chip and
                // its glow are not cut; the chips themselves line up with the column.
                Item {
                    width: parent.width
                    height: 64 + 8

                    HorizontalWheelScrollList {
                        id: chips
                        objectName: "savedAccountChips"
                        width: parent.width + 2 * edgeMargin
                        x: -edgeMargin
                        y: 4 - edgeMargin
                        height: 64 + 2 * edgeMargin
                        edgeMargin: 18
                        spacing: 10
                        keyNavigationEnabled: false
                        activeFocusOnTab: false
                        model: ProfilesState.model

                        delegate: SavedAccountChip {}
                    }
                }

                Rectangle {
                    width: parent.width
                    height: 1
                    color: AppTheme.outline
                }
            }

            // The form card
            Rectangle {
                id: card
                width: parent.width
                height: cardColumn.implicitHeight + 2 * cardColumn.y
                radius: AppTheme.cardRadius
                color: AppTheme.surface

                Column {
                    id: cardColumn
                    x: screen.compact ? 16 : 20
                    y: screen.compact ? 14 : 20
                    width: parent.width - 2 * x
                    spacing: screen.compact ? 12 : 16

                    Row {
                        id: tabs
                        objectName: "tabs"
                        width: parent.width
                        visible: !screen.editing

                        LoginTab {
                            id: xtreamTab
                            objectName: "xtreamTab"
                            text: "Xtream Codes"
                            index: 0
                        }

                        LoginTab {
                            id: playlistTab
                            objectName: "playlistTab"
                            text: "Playlist (M3U)"
                            index: 1
                        }
                    }

                    // Xtream Codes
                    Column {
                        id: xtreamForm
                        objectName: "xtreamForm"
                        width: parent.width
                        visible: screen.tabIndex === 0
                        spacing: 14

                        LoginField {
                            id: xtreamName
                            objectName: "xtreamName"
                            label: "Profile name (optional)"
                            hint: "e.g. Home"
                            nextField: xtreamServer
                            KeyNavigation.up: screen.editing ? backButton : xtreamTab
                            KeyNavigation.down: xtreamServer
                        }
                        LoginField {
                            id: xtreamServer
                            objectName: "xtreamServer"
                            label: "Server URL"
                            hint: form.exampleServerUrl
                            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                            nextField: xtreamUsername
                            KeyNavigation.up: xtreamName
                            KeyNavigation.down: xtreamUsername
                        }
                        LoginField {
                            id: xtreamUsername
                            objectName: "xtreamUsername"
                            label: "Username"
                            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                            nextField: xtreamPassword
                            KeyNavigation.up: xtreamServer
                            KeyNavigation.down: xtreamPassword
                        }
                        LoginField {
                            id: xtreamPassword
                            objectName: "xtreamPassword"
                            label: "Password"
                            echoMode: screen.passwordHidden ? TextInput.Password : TextInput.Normal
                            passwordCharacter: "\u2022"
                            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                            rightPadding: 16 + eyeButton.width + 4
                            onSubmit: screen.submitXtream()
                            KeyNavigation.up: xtreamUsername
                            KeyNavigation.down: xtreamSubmit
                            KeyNavigation.right: cursorPosition === length ? eyeButton : null

                            AppIconButton {
                                id: eyeButton
                                objectName: "passwordEye"
                                anchors.right: parent.right
                                anchors.rightMargin: 8
                                y: (parent.height - parent.errorRoom - height) / 2
                                diameter: 40
                                // An open eye while hidden: pressing it shows the password.
                                iconName: screen.passwordHidden ? "eye" : "eyeOff"
                                iconColor: AppTheme.secondaryText
                                toolTipText: screen.passwordHidden ? "Show password" : "Hide password"
                                onClicked: screen.passwordHidden = !screen.passwordHidden
                                KeyNavigation.left: xtreamPassword
                                KeyNavigation.up: xtreamUsername
                                KeyNavigation.down: xtreamSubmit
                            }
                        }

                        Item { width: 1; height: 2 }

                        SubmitButton {
                            id: xtreamSubmit
                            objectName: "xtreamSubmit"
                            text: screen.editing ? "Save changes" : "Sign in"
                            onClicked: screen.submitXtream()
                            KeyNavigation.up: xtreamPassword
                        }
                    }

                    // Playlist
                    Column {
                        id: m3uForm
                        objectName: "m3uForm"
                        width: parent.width
                        visible: screen.tabIndex === 1
                        spacing: 14

                        LoginField {
                            id: m3uName
                            objectName: "m3uName"
                            label: "Playlist name (optional)"
                            hint: "e.g. My Playlist"
                            nextField: m3uUrl
                            KeyNavigation.up: screen.editing ? backButton : playlistTab
                            KeyNavigation.down: m3uUrl
                        }
                        LoginField {
                            id: m3uUrl
                            objectName: "m3uUrl"
                            label: "Playlist URL (M3U / M3U8)"
                            hint: form.examplePlaylistUrl
                            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                            nextField: m3uEpg
                            KeyNavigation.up: m3uName
                            KeyNavigation.down: m3uEpg
                        }
                        LoginField {
                            id: m3uEpg
                            objectName: "m3uEpg"
                            label: "EPG / XMLTV URL (optional)"
                            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                            onSubmit: screen.submitM3u()
                            KeyNavigation.up: m3uUrl
                            KeyNavigation.down: m3uSubmit
                        }

                        Item { width: 1; height: 2 }

                        SubmitButton {
                            id: m3uSubmit
                            objectName: "m3uSubmit"
                            text: screen.editing ? "Save changes" : "Load playlist"
                            onClicked: screen.submitM3u()
                            KeyNavigation.up: m3uEpg
                        }
                    }
                }
            }
        }
    }

    // --- removal dialog ------------------------------------------------------------------------

    AppDialog {
        id: removeDialog
        objectName: "removeDialog"

        property string profileId: ""
        property string profileName: ""
        property Item returnFocusTo: null

        parent: T.Overlay.overlay
        title: "Remove account?"
        message: "This removes \"" + profileName + "\" from this device."

        onOpened: cancelButton.forceActiveFocus()
        onClosed: {
            if (returnFocusTo && returnFocusTo.visible)
                returnFocusTo.forceActiveFocus()
            else
                screen.firstField().forceActiveFocus()
        }

        footer: Item {
            implicitHeight: buttons.implicitHeight + 32

            Row {
                id: buttons
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                AppButton {
                    id: cancelButton
                    objectName: "removeCancel"
                    anchors.verticalCenter: parent.verticalCenter
                    variant: "text"
                    text: "Cancel"
                    KeyNavigation.right: removeButton
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: removeDialog.close()
                }

                AppButton {
                    id: removeButton
                    objectName: "removeConfirm"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Remove"
                    KeyNavigation.left: cancelButton
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: {
                        const id = removeDialog.profileId
                        removeDialog.returnFocusTo = null
                        removeDialog.close()
                        ActiveSourceState.requestDelete(id)
                    }
                }
            }
        }
    }

    // --- parts ---------------------------------------------------------------------------------

    // A text field with room below it for its check message. The key listener asks for the
    // on-screen keyboard on Select/Enter and lets the key go on to the field; the action key
    // moves to `nextField`, or submits in the last field.
    component LoginField: AppTextField {
        id: field

        property Item nextField: null
        signal submit()

        width: parent ? parent.width : implicitWidth

        Keys.onPressed: (event) => {
            if (screen.isKeyboardKey(event.key))
                screen.requestKeyboard()
            event.accepted = false
        }

        onAccepted: {
            if (nextField)
                screen.advanceTo(nextField)
            else if (!screen.busy)
                field.submit()
        }
    }

    component SubmitButton: AppButton {
        id: button

        width: parent ? parent.width : implicitWidth
        enabled: !screen.busy
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()

        AppBusyIndicator {
            objectName: "submitBusy"
            anchors.centerIn: parent
            diameter: 22
            visible: screen.busy
        }

        // The label gives way to the progress circle while busy.
        contentItem: Text {
            text: button.text
            font: button.font
            color: button.foregroundColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            opacity: screen.busy ? 0 : 1
        }
    }

    component LoginTab: AbstractButton {
        id: tab

        property int index: 0
        readonly property bool selected: screen.tabIndex === index

        width: tabs.width / 2
        height: screen.compact ? 40 : 46
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        onClicked: screen.selectTab(index)
        KeyNavigation.down: screen.firstField()
        Keys.onUpPressed: {
            if (screen.showsSavedAccounts)
                screen.focusChips()
            else if (screen.pushed)
                backButton.forceActiveFocus()
        }

        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) {
                screen.selectTab(index)
                event.accepted = true
            }
        }
        // Left and Right move along the tabs and select them, as a tab bar does.
        Keys.onLeftPressed: {
            screen.selectTab(0)
            xtreamTab.forceActiveFocus()
        }
        Keys.onRightPressed: {
            screen.selectTab(1)
            playlistTab.forceActiveFocus()
        }

        HoverHandler { cursorShape: Qt.PointingHandCursor }

        contentItem: Text {
            text: tab.text
            font: screen.compact ? AppTextStyles.build(600, 13) : AppTextStyles.titleMedium
            color: tab.selected ? AppTheme.text : AppTheme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }

        background: Item {
            Rectangle {
                anchors.fill: parent
                anchors.margins: 2
                radius: 10
                color: tab.hovered ? Qt.rgba(1, 1, 1, 0.04) : "transparent"
                border.width: tab.activeFocus ? 2 : 0
                border.color: AppTheme.accent
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: AppTheme.outline
            }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                width: parent.width * 0.6
                height: 3
                radius: 1.5
                color: AppTheme.accent
                opacity: tab.selected ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 140 } }
            }
        }
    }

    // One saved account: badge, name, kind and a delete button. Activating it switches to it.
    component SavedAccountChip: FocusableCard {
        id: chip

        required property int index
        required property var model
        readonly property string profileId: model.id
        readonly property string profileName: model.name
        readonly property bool xtream: model.isXtream
        readonly property alias deleteButton: deleteButton

        objectName: "savedAccountChip_" + index
        width: 230
        height: 64
        radius: AppTheme.chipRadius
        color: AppTheme.raisedSurface
        clipContent: false
        tapCallback: function () { screen.switchTo(chip.profileId) }

        Keys.onRightPressed: deleteButton.forceActiveFocus()
        Keys.onLeftPressed: {
            const previous = chips.itemAtIndex(chip.index - 1)
            if (previous)
                previous.deleteButton.forceActiveFocus()
        }
        Keys.onDownPressed: screen.focusBelowChips()
        Keys.onDeletePressed: screen.askRemoval(chip.profileId, chip.profileName, chip)
        onActiveFocusChanged: {
            if (activeFocus)
                chips.currentIndex = chip.index
        }

        Item {
            anchors.fill: parent

            Rectangle {
                id: badge
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 38
                height: 38
                radius: 19
                color: AppTheme.selectedTint

                AppIcon {
                    anchors.centerIn: parent
                    name: chip.xtream ? "server" : "playlist"
                    size: 20
                    color: AppTheme.accent
                }
            }

            Column {
                anchors.left: badge.right
                anchors.leftMargin: 10
                anchors.right: deleteButton.left
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Text {
                    width: parent.width
                    text: chip.profileName
                    font: AppTextStyles.titleSmall
                    color: AppTheme.text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    text: chip.xtream ? "Xtream" : "Playlist"
                    font: AppTextStyles.build(400, 12)
                    color: AppTheme.mutedText
                }
            }

            AppIconButton {
                id: deleteButton
                objectName: "savedAccountDelete_" + chip.index
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                diameter: 34
                iconName: "delete"
                iconSize: 18
                iconColor: AppTheme.secondaryText
                toolTipText: "Remove"
                onClicked: screen.askRemoval(chip.profileId, chip.profileName, chip)
                Keys.onLeftPressed: chip.forceActiveFocus()
                Keys.onRightPressed: {
                    const next = chips.itemAtIndex(chip.index + 1)
                    if (next)
                        next.forceActiveFocus()
                }
                Keys.onDownPressed: screen.focusBelowChips()
            }
        }
    }
}
