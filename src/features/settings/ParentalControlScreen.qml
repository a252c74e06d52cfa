import Telvora
import QtQuick

// Parental controls: the switch, the PIN and the categories it locks. The locked categories
// show only after the PIN was entered (or set) during this visit, or while there is no PIN;
// opening the page with a PIN asks for it once. Until the keyring has said whether a PIN
// exists the page shows and changes nothing: a keyring that failed to answer is asked again
// when the page opens and on "Try again".
SettingsPage {
    id: screen

    objectName: "parentalControlScreen"
    title: "Parental controls"
    leading: "back"
    maxContentWidth: 980
    initialFocus: pinKnown ? switchRow : keyringFailure.retryButton

    property bool unlocked: false
    property bool prompted: false
    readonly property bool enabledState: ParentalControlState.enabled
    readonly property bool hasPin: ParentalControlState.hasPin
    readonly property bool pinKnown: ParentalControlState.pinKnown
    readonly property bool keyringFailed: !pinKnown && !ParentalControlState.checkingPin
    readonly property bool categoriesShown: pinKnown && enabledState && (!hasPin || unlocked)
    readonly property alias setPinDialog: setPinDialog
    readonly property alias enterPinDialog: enterPinDialog
    readonly property alias sections: sectionsLoader
    // What follows a successful PIN entry.
    property var _afterPin: null
    // A PIN chosen here is being stored: the page unlocks once the keyring has it.
    property bool _storingPin: false
    // The control that opened the dialogs now open: focus goes back to it when they close.
    property Item _opener: null

    // Back on the opener while it is still shown, else on the page's first control.
    function _focusOpener() {
        const opener = screen._opener
        screen._opener = null
        if (opener && opener.visible && opener.enabled)
            opener.forceActiveFocus(Qt.TabFocusReason)
        else
            screen.focusInitial()
    }

    function askPin(then) {
        // Nothing is queued behind a prompt that is already open.
        if (enterPinDialog.visible)
            return
        screen._afterPin = then
        enterPinDialog.open()
    }

    // Runs `then` at once when no PIN guards the change, else after the PIN was entered.
    function guarded(then) {
        if (!screen.pinKnown)
            return
        if (screen.hasPin && !screen.unlocked)
            askPin(then)
        else
            then()
    }

    function toggleEnabled() {
        if (!screen.pinKnown)
            return
        if (!screen.enabledState)
            setPinDialog.open()
        else
            guarded(function () { ParentalControlState.requestDisable() })
    }

    function changePin() {
        guarded(function () { setPinDialog.open() })
    }

    // True when it opens the PIN prompt.
    function autoPrompt() {
        if (screen.pinKnown && screen.enabledState && screen.hasPin && !screen.unlocked && !screen.prompted
                && !screen._storingPin) {
            screen.prompted = true
            Qt.callLater(function () { screen.askPin(function () {}) })
            return true
        }
        return false
    }

    function setLocked(categoryId, locked) {
        const ids = ParentalControlState.lockedCategoryIds.slice()
        const at = ids.indexOf(categoryId)
        if (locked && at < 0)
            ids.push(categoryId)
        else if (!locked && at >= 0)
            ids.splice(at, 1)
        else
            return
        // A failed write keeps the ticks as they were stored.
        ParentalControlState.setLockedCategoryIds(ids)
    }

    // Also when the keyring's answer that a PIN exists comes after the page was built.
    onEnabledStateChanged: autoPrompt()
    onHasPinChanged: autoPrompt()
    // The controls that come or go with the keyring's answer take focus over from those that left.
    function _focusAfterCheck() {
        if (screen.keyringFailed)
            keyringFailure.retryButton.forceActiveFocus(Qt.TabFocusReason)
        else if (screen.pinKnown && !enterPinDialog.opened && !setPinDialog.opened)
            switchRow.forceActiveFocus(Qt.TabFocusReason)
    }
    onPinKnownChanged: {
        if (!autoPrompt())
            Qt.callLater(screen._focusAfterCheck)
    }
    onKeyringFailedChanged: {
        if (keyringFailed)
            Qt.callLater(screen._focusAfterCheck)
    }
    Component.onCompleted: {
        if (!ParentalControlState.pinKnown)
            ParentalControlState.checkPin()
        autoPrompt()
    }

    // A failed write keeps the page as it was (its message is FailedOperationMessages').
    Connections {
        target: ParentalControlState

        function onOperationFinished(operation, error) {
            if (operation !== "setPin" || !screen._storingPin)
                return
            screen._storingPin = false
            if (error.length === 0)
                screen.unlocked = true
        }
    }

    SetPinDialog {
        id: setPinDialog
        onPinChosen: (pin) => {
            screen._storingPin = true
            ParentalControlState.requestSetPin(pin)
        }
        onClosed: screen._focusOpener()
    }

    EnterPinDialog {
        id: enterPinDialog
        onFinished: (verified) => {
            const then = screen._afterPin
            screen._afterPin = null
            if (verified) {
                screen.unlocked = true
                if (then)
                    then()
            }
            // The next dialog takes focus itself; otherwise it comes back to the opener.
            if (!setPinDialog.visible)
                Qt.callLater(screen._focusOpener)
        }
    }

    // Asking the keyring whether a PIN exists.
    AppBusyIndicator {
        objectName: "pinCheckBusy"
        visible: !screen.pinKnown && ParentalControlState.checkingPin
        anchors.horizontalCenter: parent.horizontalCenter
    }

    ErrorState {
        id: keyringFailure
        objectName: "keyringFailure"
        visible: screen.keyringFailed
        width: parent.width
        height: implicitHeight + 48
        iconName: "lock"
        title: "Couldn't reach the system keyring to check the PIN."
        retryCallback: function () { ParentalControlState.checkPin() }
    }

    FocusableCard {
        id: switchRow
        objectName: "enableSwitchRow"
        visible: screen.pinKnown
        width: parent.width
        height: 80
        tapCallback: function () {
            screen._opener = switchRow
            screen.toggleEnabled()
        }
        Accessible.name: "Enable parental controls"

        Item {
            anchors.fill: parent

            Column {
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.right: enableSwitch.left
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3

                Text {
                    text: "Enable parental controls"
                    font: AppTextStyles.titleLarge
                    color: AppTheme.text
                }
                Text {
                    width: parent.width
                    text: "Require a PIN to view locked categories"
                    font: AppTextStyles.bodyMedium
                    color: AppTheme.secondaryText
                    elide: Text.ElideRight
                }
            }

            AppSwitch {
                id: enableSwitch
                objectName: "enableSwitch"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                checkable: false
                checked: screen.enabledState
                focusPolicy: Qt.NoFocus
                onClicked: {
                    screen._opener = switchRow
                    screen.toggleEnabled()
                }
            }
        }
    }

    AppButton {
        id: changePinButton
        objectName: "changePinButton"
        visible: screen.pinKnown && screen.enabledState
        variant: "outlined"
        text: "Change PIN"
        icon.source: AppIcons.url("password", AppTheme.text, 1.8, false)
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        onClicked: {
            screen._opener = changePinButton
            screen.changePin()
        }
    }

    // Locked: the PIN opens the list.
    Rectangle {
        objectName: "lockedPlaceholder"
        visible: screen.pinKnown && screen.enabledState && !screen.categoriesShown
        width: parent.width
        height: placeholder.implicitHeight + 56
        radius: AppTheme.cardRadius
        color: AppTheme.surface

        Column {
            id: placeholder
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 12

            AppIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "lock"
                size: 44
                color: AppTheme.mutedText
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Locked categories"
                font: AppTextStyles.headlineSmall
                color: AppTheme.text
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Enter your PIN to view or change which categories are locked."
                font: AppTextStyles.bodyMedium
                color: AppTheme.secondaryText
            }
            AppButton {
                id: enterPinButton
                objectName: "enterPinButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Enter PIN"
                icon.source: AppIcons.url("lockOpen", AppTheme.textOnPrimary, 1.8, false)
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: {
                    screen._opener = enterPinButton
                    screen.askPin(function () {})
                }
            }
        }
    }

    // The category lists are watched (and loaded) only while they are shown.
    Loader {
        id: sectionsLoader
        objectName: "categorySections"
        width: parent.width
        active: screen.categoriesShown
        visible: active

        sourceComponent: Column {
            spacing: 14

            readonly property var sections: [liveSection, vodSection, seriesSection]

            Text {
                text: "Locked categories"
                font: AppTextStyles.headlineSmall
                color: AppTheme.text
            }
            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                text: "Select which Live TV, Movie, and Series categories require the PIN."
                font: AppTextStyles.bodyMedium
                color: AppTheme.secondaryText
            }

            Row {
                width: parent.width
                spacing: 16

                CategoryLockSection {
                    id: liveSection
                    objectName: "liveSection"
                    width: (parent.width - 32) / 3
                    title: "Live TV"
                    categories: LiveCategoriesState {}
                    neighbourRight: vodSection
                    onLockChanged: (id, locked) => screen.setLocked(id, locked)
                }
                CategoryLockSection {
                    id: vodSection
                    objectName: "vodSection"
                    width: (parent.width - 32) / 3
                    title: "Movies"
                    categories: VodCategoriesState {}
                    neighbourLeft: liveSection
                    neighbourRight: seriesSection
                    onLockChanged: (id, locked) => screen.setLocked(id, locked)
                }
                CategoryLockSection {
                    id: seriesSection
                    objectName: "seriesSection"
                    width: (parent.width - 32) / 3
                    title: "Series"
                    categories: SeriesCategoriesState {}
                    neighbourLeft: vodSection
                    onLockChanged: (id, locked) => screen.setLocked(id, locked)
                }
            }
        }
    }
}
