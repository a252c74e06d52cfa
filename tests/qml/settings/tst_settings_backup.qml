import Telvora
import QtQuick
import QtTest
import TelvoraTest
import QtQuick.Templates as T

// Backup and restore through the screen, over the real stores and keyring: a backup restores
// accounts with their passwords and favorites; a broken or foreign file changes nothing.
Item {
    id: root
    width: 1280
    height: 800

    SettingsTestSupport {
        id: support
        test: test
    }

    Component {
        id: screenComponent
        BackupRestoreScreen {
            width: root.width
            height: root.height
        }
    }

    // Where the save dialog suggests to write.
    BackupRestore {
        id: suggestion
    }

    // Reads a saved password the way the edit form does.
    LoginForm {
        id: passwords
        property var seen: ({})
        onPasswordLoaded: (profileId, password) => {
            const next = Object.assign({}, passwords.seen)
            next[profileId] = password
            passwords.seen = next
        }
    }

    TestCase {
        id: test
        name: "BackupRestore"
        when: windowShown

        readonly property string runId: Date.now() + "-" + Math.floor(Math.random() * 1e9)

        function fixture(name) {
            return Qt.resolvedUrl("fixtures/" + name)
        }

        function open() {
            const screen = createTemporaryObject(screenComponent, root)
            screen.forceActiveFocus()
            support.waitForInitialFocus(screen)
            return screen
        }

        function passwordOf(profileId) {
            const before = passwords.seen
            passwords.seen = ({})
            passwords.loadPassword(profileId)
            tryVerify(function () { return passwords.seen[profileId] !== undefined }, 5000)
            return passwords.seen[profileId]
        }

        function favoriteKeys() {
            const keys = []
            for (let i = 0; i < FavoritesState.model.count; ++i) {
                const f = FavoritesState.model.get(i)
                keys.push(f.kind + ":" + f.id)
            }
            return keys.sort()
        }

        // Runs the export through the screen's save dialog: accepts the file it suggests, or
        // answers with `url` as if the user had chosen that file.
        function exportTo(screen, url) {
            support.clearMessages()
            screen.startExport()
            tryCompare(screen.saveDialog, "visible", true, 10000)
            if (url === undefined) {
                screen.saveDialog.accept()
            } else {
                screen.saveChosen(url)
                screen.saveDialog.close()
            }
            tryVerify(function () { return support.messages.length > 0 && !screen.busy }, 10000)
            return support.lastMessage()
        }

        function importFrom(screen, url) {
            support.clearMessages()
            screen.openChosen(url)
            tryVerify(function () { return support.messages.length > 0 && !screen.busy }, 10000)
            return support.lastMessage()
        }

        function init() {
            TestPanel.resetAnswers()
        }

        function test_00_signIn() {
            ActiveSourceState.requestLoginXtream("Backup source", "pass", TestPanel.url, "user")
            tryVerify(function () { return ActiveSourceState.signedIn && ActiveSourceState.profile.name === "Backup source" }, 15000)
            compare(FavoritesState.toggle({ id: "77", kind: "vod", name: "Kept movie", imageUrl: "", categoryId: "3",
                                            rating: "7.5", directUrl: "", containerExtension: "mp4" }), "")
        }

        function test_01_roundTripRestoresPasswordsAndFavorites() {
            const id = ActiveSourceState.profile.id
            const favorites = favoriteKeys()
            verify(favorites.length > 0)
            const s = open()
            const path = suggestion.suggestedFile.toString().replace(/^file:\/\//, "")
            verify(path.endsWith("/telvora-backup.json"), path)
            const saved = exportTo(s)
            compare(saved.text, "Backup saved to " + path)
            compare(saved.failure, false)

            // Gone from this device: the account (with its keyring entry) and the favorite.
            ActiveSourceState.requestDelete(id)
            tryVerify(function () { return support.profileIds().indexOf(id) < 0 }, 5000)
            compare(passwordOf(id), "", "deleting the account removed its password")
            FavoritesState.toggle(FavoritesState.model.get(0))
            tryVerify(function () { return favoriteKeys().length === favorites.length - 1 }, 5000)

            const restored = importFrom(s, "file://" + path)
            compare(restored.text, "Restored 1 account and your favorites.")
            compare(restored.failure, false)
            // Shown at once, without a restart.
            verify(support.profileIds().indexOf(id) >= 0)
            compare(ProfilesState.profile(id).name, "Backup source")
            compare(passwordOf(id), "pass")
            compare(favoriteKeys(), favorites)
        }

        function test_02_brokenOrForeignFileChangesNothing_data() {
            return [
                { tag: "cut short", file: "cut-short.json", says: "Import failed: Not valid JSON" },
                { tag: "array", file: "array.json", says: "Import failed: This doesn't look like a Telvora backup file." },
                { tag: "another program's JSON", file: "foreign.json",
                  says: "Import failed: This doesn't look like a Telvora backup file." },
                { tag: "missing file", file: "no-such-file.json", says: "Import failed: Couldn't read " }
            ]
        }
        function test_02_brokenOrForeignFileChangesNothing(data) {
            const accounts = support.profileIds()
            const favorites = favoriteKeys()
            const s = open()
            const answer = importFrom(s, fixture(data.file))
            verify(answer.text.indexOf(data.says) === 0, answer.text)
            compare(answer.failure, true, "shown on the error colour")
            compare(support.profileIds(), accounts)
            compare(favoriteKeys(), favorites)
            verify(support.find(s, "importButton").enabled, "the buttons work again")
        }

        function test_03_exportFailureIsReported() {
            const s = open()
            const answer = exportTo(s, "file:///no-such-folder-" + test.runId + "/backup.json")
            verify(answer.text.indexOf("Export failed: ") === 0, answer.text)
            compare(answer.failure, true)
            verify(support.find(s, "exportButton").enabled)
        }

        // The buttons of the file dialog on screen (Qt's own, drawn in the window's overlay).
        function dialogButtonTexts() {
            const texts = []
            const visit = function (item) {
                if (!item || !item.visible)
                    return
                if (item instanceof T.AbstractButton && item.text.length > 0)
                    texts.push(item.text)
                for (let i = 0; i < item.children.length; ++i)
                    visit(item.children[i])
            }
            visit(T.Overlay.overlay)
            return texts
        }

        function test_04a_theSaveDialogSaysSave() {
            const s = open()
            s.startExport()
            tryCompare(s.saveDialog, "visible", true, 10000)
            let texts = []
            tryVerify(function () { texts = dialogButtonTexts(); return texts.indexOf("Save") >= 0 }, 5000,
                      "the save dialog's button: " + JSON.stringify(texts))
            verify(texts.indexOf("Open") < 0, JSON.stringify(texts))
            s.saveDialog.reject()
            tryVerify(function () { return !s.busy }, 3000)
        }

        function test_04_cancelledDialogsChangeNothing() {
            const s = open()
            support.clearMessages()
            s.startExport()
            tryCompare(s.saveDialog, "visible", true, 10000)
            s.saveDialog.reject()
            tryVerify(function () { return !s.busy }, 3000)
            compare(support.messages.length, 0, "no message")
            verify(support.find(s, "exportButton").enabled)

            const accounts = support.profileIds()
            mouseClick(support.find(s, "importButton"))
            tryCompare(s.openDialog, "visible", true, 10000)
            s.openDialog.reject()
            wait(200)
            verify(!s.busy)
            compare(support.messages.length, 0)
            compare(support.profileIds(), accounts)
        }
    }
}
