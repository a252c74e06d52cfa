import Telvora
import QtQuick
import QtTest
import TelvoraTest

// The login screen over the real account state: the checks that keep a form from being sent,
// the keys, sign-in against a local panel, saved accounts, removal and editing. The functions
// run in name order and build on the accounts the earlier ones saved.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: screenComponent
        LoginScreen {
            anchors.fill: parent
        }
    }

    TransientMessageHost {
        id: messages
    }

    // Every transient message the screen asks for, as it asks.
    Connections {
        target: TransientMessages
        function onRequested(text) { test.messagesSeen.push(text) }
    }

    SignalSpy {
        id: operations
        target: ActiveSourceState
        signalName: "operationFinished"
    }

    TestCase {
        id: test
        name: "LoginScreen"
        when: windowShown

        property var messagesSeen: []

        function initTestCase() {
            tryVerify(function () { return !ActiveSourceState.loading }, 10000, "the saved state is restored")
        }

        function init() {
            operations.clear()
            test.messagesSeen = []
            TestPanel.delayMs = 0
            // What an earlier case's failed attempt left for the next login screen.
            SignInAttemptState.forgetDraft()
            SignInAttemptState.takeFailure()
        }

        function open(properties) {
            const screen = createTemporaryObject(screenComponent, root, properties || {})
            verify(screen)
            // Clicks go where the laid-out page shows things.
            waitForRendering(screen)
            return screen
        }

        // The saved-account chip at `index`, once the row has laid it out.
        function chipAt(screen, index) {
            const chips = findChild(screen, "savedAccountChips")
            tryVerify(function () { return chips.itemAtIndex(index) !== null }, 2000, "chip " + index)
            waitForRendering(screen)
            return chips.itemAtIndex(index)
        }

        function field(screen, name) {
            const f = findChild(screen, name)
            verify(f, name)
            return f
        }

        // Scrolls the page to `item` as keyboard focus would, then clicks it.
        function click(screen, item) {
            screen.reveal(item)
            waitForRendering(screen)
            const p = item.mapToItem(root, item.width / 2, item.height / 2)
            verify(p.y > 0 && p.y < root.height, "on screen")
            mouseClick(item)
        }

        function typeText(text) {
            for (const c of text)
                keyClick(c)
        }

        function fillXtream(screen, values) {
            field(screen, "xtreamName").text = values.name || ""
            field(screen, "xtreamServer").text = values.server
            field(screen, "xtreamUsername").text = values.username
            field(screen, "xtreamPassword").text = values.password
            field(screen, "xtreamUserAgent").text = values.userAgent || ""
        }

        // Proves that a submit sent nothing: no request, no state change, no operation.
        function verifyNothingSent(requestsBefore) {
            verify(!ActiveSourceState.loading)
            wait(150)
            verify(!ActiveSourceState.loading)
            compare(operations.count, 0)
            compare(TestPanel.requestCount(), requestsBefore)
        }

        function test_01_firstStartShowsTheSignInForms() {
            compare(ProfilesState.count, 0)
            const screen = open()
            verify(!findChild(screen, "savedAccounts").visible)
            verify(findChild(screen, "tabs").visible)
            compare(findChild(screen, "subtitle").text, "Sign in to your IPTV service")
            compare(field(screen, "xtreamSubmit").text, "Sign in")
            compare(field(screen, "m3uSubmit").text, "Load playlist")
            verify(findChild(screen, "xtreamForm").visible)
            verify(!findChild(screen, "m3uForm").visible)
            // Labels and hints.
            compare(field(screen, "xtreamName").label, "Profile name (optional)")
            compare(field(screen, "xtreamName").hint, "e.g. Home")
            compare(field(screen, "xtreamServer").label, "Server URL")
            compare(field(screen, "xtreamServer").hint, "http://your-server.com:8080")
            compare(field(screen, "xtreamUsername").label, "Username")
            compare(field(screen, "xtreamPassword").label, "Password")
            compare(field(screen, "m3uName").label, "Playlist name (optional)")
            compare(field(screen, "m3uName").hint, "e.g. My Playlist")
            compare(field(screen, "m3uUrl").label, "Playlist URL (M3U / M3U8)")
            verify(field(screen, "m3uUrl").hint.endsWith("playlist.m3u8"))
            compare(field(screen, "m3uEpg").label, "EPG / XMLTV URL (optional)")
            compare(field(screen, "xtreamUserAgent").label, "User agent (optional)")
            compare(field(screen, "m3uUserAgent").label, "User agent (optional)")
            // Focus starts where typing starts, and shows.
            verify(field(screen, "xtreamName").activeFocus)
            compare(field(screen, "xtreamName").background.border.width, 1.5)
        }

        function test_02_xtreamChecks_data() {
            return [
                { tag: "empty server URL", server: "", username: "user", password: "pass",
                  messages: { xtreamServer: "Server URL is required" } },
                { tag: "blank server URL", server: "   ", username: "user", password: "pass",
                  messages: { xtreamServer: "Server URL is required" } },
                { tag: "server without a scheme", server: "myhost:8080", username: "user", password: "pass",
                  messages: { xtreamServer: "Enter a full URL, e.g. http://your-server.com:8080" } },
                { tag: "ftp server", server: "ftp://example.com", username: "user", password: "pass",
                  messages: { xtreamServer: "Enter a full URL, e.g. http://your-server.com:8080" } },
                { tag: "no username", server: TestPanel.url, username: " ", password: "pass",
                  messages: { xtreamUsername: "Username is required" } },
                { tag: "nothing at all", server: "", username: "", password: "",
                  messages: { xtreamServer: "Server URL is required", xtreamUsername: "Username is required",
                              xtreamPassword: "Password is required" } },
                { tag: "user agent too long", server: TestPanel.url, username: "user", password: "pass",
                  userAgent: "a".repeat(257),
                  messages: { xtreamUserAgent: "User agent must be printable text of at most 256 characters" } },
                { tag: "user agent with a tab", server: TestPanel.url, username: "user", password: "pass",
                  userAgent: "Kodi\t20",
                  messages: { xtreamUserAgent: "User agent must be printable text of at most 256 characters" } },
            ]
        }

        function test_02_xtreamChecks(data) {
            const screen = open()
            fillXtream(screen, data)
            const before = TestPanel.requestCount()
            click(screen, field(screen, "xtreamSubmit"))
            for (const name of ["xtreamServer", "xtreamUsername", "xtreamPassword", "xtreamUserAgent"]) {
                const expected = data.messages[name] || ""
                compare(field(screen, name).errorText, expected, name)
                const label = findChild(field(screen, name), "errorLabel")
                compare(label.visible, expected.length > 0, name)
            }
            verifyNothingSent(before)
            // The first field with a message takes focus.
            const first = ["xtreamServer", "xtreamUsername", "xtreamPassword", "xtreamUserAgent"].find(n => data.messages[n])
            verify(field(screen, first).activeFocus)
        }

        function test_03_messageMovesTheFieldsBelowDown() {
            const screen = open()
            fillXtream(screen, { server: "", username: "user", password: "pass" })
            const server = field(screen, "xtreamServer")
            const username = field(screen, "xtreamUsername")
            click(screen, field(screen, "xtreamSubmit"))
            const label = findChild(server, "errorLabel")
            verify(label.visible)
            tryVerify(function () {
                return label.mapToItem(root, 0, label.height).y <= username.mapToItem(root, 0, 0).y
            }, 1000, "the message is not covered by the next field")
        }

        function test_04_playlistChecks_data() {
            return [
                { tag: "empty playlist URL", url: "", message: "Playlist URL is required" },
                { tag: "relative path", url: "lists/tv.m3u", message: "Enter a valid playlist URL" },
                { tag: "any scheme passes the check", url: "rtsp://127.0.0.1:9/list.m3u", message: "" },
            ]
        }

        function test_04_playlistChecks(data) {
            const screen = open()
            click(screen, field(screen, "playlistTab"))
            verify(findChild(screen, "m3uForm").visible)
            verify(!findChild(screen, "xtreamForm").visible)
            field(screen, "m3uUrl").text = data.url
            const before = TestPanel.requestCount()
            if (data.message.length > 0) {
                click(screen, field(screen, "m3uSubmit"))
                compare(field(screen, "m3uUrl").errorText, data.message)
                verifyNothingSent(before)
            } else {
                click(screen, field(screen, "m3uSubmit"))
                compare(field(screen, "m3uUrl").errorText, "")
                tryCompare(operations, "count", 1, 10000)
                compare(operations.signalArguments[0][0], "login")
                tryVerify(function () { return test.messagesSeen.length > 0 }, 5000)
            }
        }

        function test_05_typedTextSurvivesAChangeOfTab() {
            const screen = open()
            field(screen, "xtreamUsername").text = "someone"
            const tab = field(screen, "xtreamTab")
            tab.forceActiveFocus()
            keyClick(Qt.Key_Right)
            verify(field(screen, "playlistTab").activeFocus)
            verify(findChild(screen, "m3uForm").visible)
            keyClick(Qt.Key_Down)
            verify(field(screen, "m3uName").activeFocus)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Left)
            verify(findChild(screen, "xtreamForm").visible)
            compare(field(screen, "xtreamUsername").text, "someone")
        }

        function test_06_actionKeyMovesOnAndAsksForTheKeyboard() {
            const screen = open()
            const keyboard = createTemporaryObject(spyComponent, test, { target: screen, signalName: "keyboardRequested" })
            const name = field(screen, "xtreamName")
            verify(name.activeFocus)
            typeText("Den")
            compare(name.text, "Den")
            // Enter on a field asks for the keyboard at once and still reaches the field, whose
            // action moves to the next field; 150 ms later the keyboard is asked for again.
            keyClick(Qt.Key_Return)
            compare(keyboard.count, 1)
            verify(field(screen, "xtreamServer").activeFocus)
            tryCompare(keyboard, "count", 2, 1000)
            keyClick(Qt.Key_Select)
            compare(keyboard.count, 3)
            verify(field(screen, "xtreamServer").activeFocus)
            // Arrow keys walk the form too.
            keyClick(Qt.Key_Down)
            verify(field(screen, "xtreamUsername").activeFocus)
            keyClick(Qt.Key_Down)
            verify(field(screen, "xtreamPassword").activeFocus)
            keyClick(Qt.Key_Down)
            verify(field(screen, "xtreamUserAgent").activeFocus)
            keyClick(Qt.Key_Down)
            verify(field(screen, "xtreamSubmit").activeFocus)
            keyClick(Qt.Key_Up)
            verify(field(screen, "xtreamUserAgent").activeFocus)
            keyClick(Qt.Key_Up)
            verify(field(screen, "xtreamPassword").activeFocus)
            // Tab reaches the eye button after the password, then the user agent, then the submit button.
            keyClick(Qt.Key_Tab)
            verify(field(screen, "passwordEye").activeFocus)
            keyClick(Qt.Key_Tab)
            verify(field(screen, "xtreamUserAgent").activeFocus)
            keyClick(Qt.Key_Tab)
            verify(field(screen, "xtreamSubmit").activeFocus)
        }

        function test_07_passwordEye() {
            const screen = open()
            const password = field(screen, "xtreamPassword")
            const eye = field(screen, "passwordEye")
            compare(password.echoMode, TextInput.Password)
            compare(eye.iconName, "eye")
            click(screen, eye)
            compare(password.echoMode, TextInput.Normal)
            compare(eye.iconName, "eyeOff")
            eye.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(password.echoMode, TextInput.Password)
        }

        function test_08_failedSignInShowsTheErrorAndKeepsTheTexts() {
            const screen = open()
            // Keyboard only: type, move on with the action key, submit from the password.
            typeText("Den")
            keyClick(Qt.Key_Return)
            field(screen, "xtreamServer").text = TestPanel.url
            keyClick(Qt.Key_Return)
            typeText("user")
            keyClick(Qt.Key_Return)
            typeText("wrong")
            keyClick(Qt.Key_Return)
            tryVerify(function () { return ActiveSourceState.loading || operations.count > 0 }, 2000)
            tryCompare(operations, "count", 1, 10000)
            compare(operations.signalArguments[0][0], "login")
            verify(!ActiveSourceState.signedIn)
            tryCompare(test, "messagesSeen", ["Invalid server URL, username, or password."], 3000)
            compare(field(screen, "xtreamUsername").text, "user")
            compare(field(screen, "xtreamPassword").text, "wrong")
            compare(ProfilesState.count, 0)
        }

        function test_09_signInSavesTheAccount() {
            const screen = open()
            fillXtream(screen, { name: "Home", server: TestPanel.url, username: "user", password: "pass",
                                 userAgent: " Kodi/20.2 (X11, Linux) " })
            field(screen, "xtreamSubmit").forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(operations, "count", 1, 10000)
            tryVerify(function () { return ActiveSourceState.signedIn }, 5000)
            compare(ActiveSourceState.profile.name, "Home")
            compare(ActiveSourceState.profile.userAgent, "Kodi/20.2 (X11, Linux)")
            compare(test.messagesSeen, [])
            // The screen now lists it.
            tryVerify(function () { return findChild(screen, "savedAccounts").visible })
        }

        function test_10_savedAccountChips() {
            // A second account, a playlist.
            ActiveSourceState.requestLoginM3u("", TestPanel.playlistUrl, "Films")
            tryCompare(operations, "count", 1, 10000)
            tryCompare(ProfilesState, "count", 2)
            const screen = open()
            verify(findChild(screen, "savedAccounts").visible)
            const chips = findChild(screen, "savedAccountChips")
            compare(chips.count, 2)
            compare(chips.spacing, 10)
            const first = chipAt(screen, 0)
            // Newest first.
            compare(first.profileName, "Films")
            verify(!first.xtream)
            const home = chipAt(screen, 1)
            compare(home.profileName, "Home")
            verify(home.xtream)
            // Keys: up from the tabs reaches the chips; Right goes to the delete button and on.
            field(screen, "xtreamTab").forceActiveFocus()
            keyClick(Qt.Key_Up)
            verify(first.activeFocus)
            verify(first.focusShown)
            keyClick(Qt.Key_Right)
            verify(first.deleteButton.activeFocus)
            keyClick(Qt.Key_Right)
            verify(chipAt(screen, 1).activeFocus)
            keyClick(Qt.Key_Down)
            verify(field(screen, "xtreamTab").activeFocus)
            // Activating a chip switches to it.
            operations.clear()
            home.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(operations, "count", 1, 10000)
            compare(operations.signalArguments[0][0], "switch")
            tryVerify(function () { return ActiveSourceState.profile.name === "Home" }, 5000)
        }

        function test_11_busyScreenSendsNothingMore() {
            const screen = open()
            TestPanel.delayMs = 1500
            fillXtream(screen, { name: "Slow", server: TestPanel.url, username: "user", password: "pass" })
            field(screen, "xtreamSubmit").forceActiveFocus()
            keyClick(Qt.Key_Space)
            tryVerify(function () { return ActiveSourceState.loading }, 2000)
            verify(screen.busy)
            const submit = field(screen, "xtreamSubmit")
            verify(!submit.enabled)
            verify(!field(screen, "m3uSubmit").enabled)
            verify(findChild(submit, "submitBusy").visible)
            compare(submit.contentItem.opacity, 0)
            // Selecting a saved account does nothing while signing in.
            const chip = chipAt(screen, 1)
            click(screen, chip)
            chip.forceActiveFocus()
            keyClick(Qt.Key_Return)
            // Nor does the action key of the last field.
            field(screen, "xtreamPassword").forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(operations, "count", 1, 10000)
            wait(200)
            compare(operations.count, 1)
            compare(operations.signalArguments[0][0], "login")
            tryVerify(function () { return !screen.busy })
            verify(submit.enabled)
            compare(ActiveSourceState.profile.name, "Slow")
        }

        function test_11b_focusComesBackToTheSubmitButton() {
            const screen = open()
            TestPanel.delayMs = 800
            fillXtream(screen, { server: TestPanel.url, username: "user", password: "wrong" })
            const submit = field(screen, "xtreamSubmit")
            submit.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(function () { return screen.busy }, 2000)
            verify(!submit.activeFocus)
            tryVerify(function () { return !screen.busy }, 10000)
            // The disabled button lost the focus; a keyboard user finds it there again.
            verify(submit.activeFocus)
            tryCompare(test, "messagesSeen", ["Invalid server URL, username, or password."], 3000)
        }

        function test_12_removalAsksFirst() {
            const screen = open()
            const count = ProfilesState.count
            const chip = chipAt(screen, 0)
            const name = chip.profileName
            click(screen, chip.deleteButton)
            const dialog = findChild(screen, "removeDialog")
            tryVerify(function () { return dialog.opened })
            compare(dialog.title, "Remove account?")
            compare(dialog.message, "This removes \"" + name + "\" from this device.")
            // Cancel keeps it (focus starts on Cancel).
            tryVerify(function () { return findChild(dialog.footer, "removeCancel").activeFocus })
            keyClick(Qt.Key_Return)
            tryVerify(function () { return !dialog.visible })
            wait(100)
            compare(ProfilesState.count, count)
            compare(operations.count, 0)
            // Delete on a focused chip asks too; "Remove" deletes it.
            chip.forceActiveFocus()
            keyClick(Qt.Key_Delete)
            tryVerify(function () { return dialog.opened })
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Return)
            tryVerify(function () { return !dialog.visible })
            tryCompare(ProfilesState, "count", count - 1, 5000)
            compare(operations.signalArguments[0][0], "delete")
        }

        function profileNamed(name) {
            for (let i = 0; i < ProfilesState.model.count; ++i) {
                const p = ProfilesState.model.get(i)
                if (p.name === name)
                    return p
            }
            return null
        }

        function test_13_editXtreamAccount() {
            const profile = profileNamed("Home")
            verify(profile)
            const screen = open({ mode: "edit", editProfile: profile })
            const done = createTemporaryObject(spyComponent, test, { target: screen, signalName: "done" })
            verify(!findChild(screen, "tabs").visible)
            verify(!findChild(screen, "savedAccounts").visible)
            compare(findChild(screen, "subtitle").text, "Edit account details")
            compare(field(screen, "xtreamSubmit").text, "Save changes")
            verify(findChild(screen, "xtreamForm").visible)
            compare(field(screen, "xtreamName").text, "Home")
            compare(field(screen, "xtreamServer").text, TestPanel.url)
            compare(field(screen, "xtreamUsername").text, "user")
            compare(field(screen, "xtreamUserAgent").text, "Kodi/20.2 (X11, Linux)")
            // The password comes from the keyring.
            tryCompare(field(screen, "xtreamPassword"), "text", "pass", 5000)

            field(screen, "xtreamName").text = "Living room"
            field(screen, "xtreamUserAgent").text = ""
            click(screen, field(screen, "xtreamSubmit"))
            verify(screen.busy)
            tryCompare(done, "count", 1, 10000)
            verify(profileNamed("Living room"))
            verify(!profileNamed("Home"))
            verify(!profileNamed("Living room").userAgent)
        }

        function test_14_failedEditStaysWithAMessage() {
            const profile = profileNamed("Living room")
            const screen = open({ mode: "edit", editProfile: profile })
            const done = createTemporaryObject(spyComponent, test, { target: screen, signalName: "done" })
            tryCompare(field(screen, "xtreamPassword"), "text", "pass", 5000)
            field(screen, "xtreamPassword").text = "wrong"
            field(screen, "xtreamPassword").forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(test, "messagesSeen", ["Invalid server URL, username, or password."], 10000)
            verify(!screen.saving)
            verify(field(screen, "xtreamSubmit").enabled)
            compare(done.count, 0)
            verify(profileNamed("Living room"))
        }

        function test_15_editPlaylistAccount() {
            const profile = profileNamed("Films")
            verify(profile)
            const screen = open({ mode: "edit", editProfile: profile })
            verify(findChild(screen, "m3uForm").visible)
            verify(!findChild(screen, "xtreamForm").visible)
            compare(field(screen, "m3uName").text, "Films")
            compare(field(screen, "m3uUrl").text, TestPanel.playlistUrl)
            compare(field(screen, "m3uEpg").text, "")
            compare(field(screen, "m3uSubmit").text, "Save changes")
            // Checks run in edit mode too.
            field(screen, "m3uUrl").text = ""
            click(screen, field(screen, "m3uSubmit"))
            compare(field(screen, "m3uUrl").errorText, "Playlist URL is required")
            verifyNothingSent(TestPanel.requestCount())
        }

        function test_16_backLeavesPushedPagesOnly_data() {
            return [
                { tag: "route", mode: "route", done: 0 },
                { tag: "add", mode: "add", done: 1 },
                { tag: "edit", mode: "edit", done: 1 },
            ]
        }

        function test_16_backLeavesPushedPagesOnly(data) {
            const profile = data.mode === "edit" ? profileNamed("Films") : ({})
            const screen = open({ mode: data.mode, editProfile: profile })
            const done = createTemporaryObject(spyComponent, test, { target: screen, signalName: "done" })
            compare(findChild(screen, "backButton").visible, data.mode !== "route")
            keyClick(Qt.Key_Escape)
            compare(done.count, data.done)
        }

        function test_17_contentWidth_data() {
            return [
                { tag: "narrow window: its width", width: 400, expected: 368 },
                { tag: "just under 560", width: 559, expected: 527 },
                { tag: "560 and wider: 480", width: 560, expected: 480 },
                { tag: "wide window: 480", width: 1280, expected: 480 },
            ]
        }

        function test_17_contentWidth(data) {
            const screen = open()
            screen.anchors.fill = undefined
            screen.width = data.width
            screen.height = 700
            compare(screen.contentWidth, data.expected)
            compare(field(screen, "xtreamSubmit").mapToItem(screen, 0, 0).x >= 0, true)
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }
}
