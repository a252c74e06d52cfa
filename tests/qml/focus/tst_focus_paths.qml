import Telvora
import QtQuick
import QtTest
import TelvoraTest

// Focus inside the real navigator and router: the details screens hand focus to the player and
// take it back on the control that opened it, and a failed or empty details screen focuses what
// it shows. Every step ends with focus on a shown item of the top page (FocusCheck). The
// functions run in order: the first signs in.
Item {
    id: root
    width: 1280
    height: 800

    AppNavigator {
        id: navigator
        anchors.fill: parent
        focus: true
    }

    TestCase {
        id: test
        name: "FocusPaths"
        when: windowShown

        property int run: 0

        function focused() {
            return root.Window.activeFocusItem
        }

        function inside(item, ancestor) {
            for (let at = item; at; at = at.parent) {
                if (at === ancestor)
                    return true
            }
            return false
        }

        function settled() {
            compare(FocusCheck.settledProblem(root), "")
        }

        function waitForPage(name) {
            tryVerify(function () { return navigator.currentPage && navigator.currentPage.objectName === name }, 10000,
                      "the page on top is " + name)
            return navigator.currentPage
        }

        // A page of the Settings section, on top of its stack.
        function waitForSettingsPage(name) {
            tryVerify(function () {
                const shell = navigator.currentPage
                const page = shell && shell.objectName === "homeShell" ? shell.currentSectionPage() : null
                return page && page.objectName === name && page.parent && !page.parent.busy
            }, 10000, "the settings page " + name)
            return navigator.currentPage.currentSectionPage()
        }

        function waitForPlayer(location) {
            tryCompare(Router, "location", location, 5000)
            tryVerify(function () { return navigator.currentPage && navigator.currentPage.objectName === "playerScreen" },
                      5000, "the player is on top")
            return navigator.currentPage
        }

        function saveProgress(key, seconds) {
            TestPanel.saveProgress({ key: key, kind: key.indexOf("vod:") === 0 ? "vod" : "series", title: "Saved",
                                     playbackId: key, positionSeconds: seconds, durationSeconds: 7200,
                                     updatedAt: new Date() })
        }

        function cleanup() {
            TestPanel.resetAnswers()
            while (!navigator.currentPage || navigator.currentPage.objectName !== "homeShell"
                   || Router.location !== "/home") {
                if (!Router.pop())
                    Router.go("/home")
                wait(50)
            }
        }

        function test_00_signIn() {
            ActiveSourceState.requestLoginXtream("Focus", "pass", TestPanel.url, "user")
            tryCompare(Router, "location", "/home", 20000)
            tryVerify(function () { return navigator.currentPage && navigator.currentPage.objectName === "homeShell" },
                      10000)
        }

        function test_01_movieToPlayerAndBack_data() {
            return [
                { tag: "play from the start", saved: 0, keys: [], label: "Play" },
                { tag: "resume", saved: 14, keys: [Qt.Key_Return], label: "Resume · 0:14" },
                { tag: "start over", saved: 14, keys: [Qt.Key_Left, Qt.Key_Return], label: "Resume · 0:14" }
            ]
        }
        function test_01_movieToPlayerAndBack(data) {
            const id = String(500 + test.run++)
            TestPanel.setAnswer("get_vod_info", JSON.stringify({ info: { name: "Film " + id, plot: "p" },
                                                                 movie_data: { stream_id: Number(id) } }))
            if (data.saved > 0)
                saveProgress("vod:" + id, data.saved)
            Router.go("/vod")
            Router.push("/vod-details", { streamId: id, name: "Film " + id, posterUrl: "", categoryId: "7",
                                          containerExtension: "mkv", rating: 0 })
            const details = waitForPage("vodDetailsScreen")
            tryVerify(function () { return details.playButton.activeFocus }, 5000, "Play takes focus")
            settled()
            compare(details.playButton.text, data.label)

            keyClick(Qt.Key_Return)
            if (data.saved > 0) {
                tryCompare(details.resumeDialog, "opened", true, 5000)
                for (const key of data.keys)
                    keyClick(key)
            }
            const player = waitForPlayer("/player/vod")
            // The dialog has faded and the page animation ended: the player keeps the keys.
            settled()
            verify(inside(focused(), player), "focus is the player's, not " + FocusCheck.describe(focused()))

            keyClick(Qt.Key_Escape)
            tryCompare(Router, "location", "/vod-details", 10000)
            settled()
            compare(focused(), details.playButton, "back on the play button, not " + FocusCheck.describe(focused()))
            compare(details.playButton.background.border.color, AppTheme.accent, "with its focus ring")
            compare(details.playButton.background.border.width, 2)
            // Enter works at once: the dialog (or the player) comes again.
            keyClick(Qt.Key_Return)
            if (data.saved > 0)
                tryCompare(details.resumeDialog, "opened", true, 5000)
            else
                waitForPlayer("/player/vod")
        }

        function test_02_episodeToPlayerAndBack() {
            TestPanel.setAnswer("get_series_info", JSON.stringify({
                info: { name: "Show" }, seasons: [{ season_number: 1, name: "Season 1" }],
                episodes: { "1": [{ id: "701", title: "Pilot", episode_num: 1, container_extension: "mkv" },
                                  { id: "702", title: "Two", episode_num: 2, container_extension: "mkv" }] }
            }))
            saveProgress("series:70:702", 30)
            Router.go("/series")
            Router.push("/series-details", { seriesId: "70", name: "Show", coverUrl: "", categoryId: "7", rating: 0 })
            const details = waitForPage("seriesDetailsScreen")
            tryCompare(details.episodeRepeater, "count", 2, 5000)
            settled()
            const tile = details.episodeRepeater.itemAt(1)
            tile.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            tryCompare(details.resumeDialog, "opened", true, 5000)
            keyClick(Qt.Key_Return)
            const player = waitForPlayer("/player/series")
            settled()
            verify(inside(focused(), player), "focus is the player's, not " + FocusCheck.describe(focused()))

            keyClick(Qt.Key_Escape)
            tryCompare(Router, "location", "/series-details", 10000)
            settled()
            compare(focused(), tile, "back on the episode, not " + FocusCheck.describe(focused()))
        }

        function test_03_failedMovieFocusesTryAgain() {
            TestPanel.failAction("get_vod_info", 500)
            Router.go("/vod")
            Router.push("/vod-details", { streamId: "880", name: "Broken", posterUrl: "", categoryId: "7",
                                          containerExtension: "mkv", rating: 0 })
            const details = waitForPage("vodDetailsScreen")
            tryCompare(details, "failed", true, 10000)
            settled()
            const retry = findChild(details, "detailsError").retryButton
            compare(focused(), retry, "on \"Try again\", not " + FocusCheck.describe(focused()))
            compare(retry.text, "Try again")
            // It hides while the details load again; focus goes on to Play.
            TestPanel.resetAnswers()
            TestPanel.setAnswer("get_vod_info", JSON.stringify({ info: { name: "Mended" }, movie_data: { stream_id: 880 } }))
            keyClick(Qt.Key_Return)
            tryCompare(details, "failed", false, 10000)
            settled()
            compare(focused(), details.playButton, "on Play, not " + FocusCheck.describe(focused()))
        }

        function test_04_seriesWithoutEpisodesFocusesBack() {
            TestPanel.setAnswer("get_series_info", JSON.stringify({ info: { name: "Empty" }, episodes: {} }))
            Router.go("/series")
            Router.push("/series-details", { seriesId: "71", name: "Empty", coverUrl: "", categoryId: "7", rating: 0 })
            const details = waitForPage("seriesDetailsScreen")
            tryCompare(details, "noEpisodes", true, 10000)
            settled()
            compare(focused().objectName, "noEpisodesBackButton", "not " + FocusCheck.describe(focused()))
            const favorites = FavoritesState.count
            keyClick(Qt.Key_Return)
            tryCompare(Router, "location", "/series", 5000)
            compare(FavoritesState.count, favorites, "Enter toggled no favorite")
        }

        function typeText(text) {
            for (const ch of text)
                keyClick(ch)
        }

        function test_05_parentalPromptKeepsFocusOverTheSlideIn() {
            ParentalControlState.requestSetPin("1234")
            tryVerify(function () { return ParentalControlState.enabled && ParentalControlState.hasPin }, 10000)
            Router.go("/settings")
            waitForSettingsPage("settingsScreen")
            Router.push("/settings/parental")
            const screen = waitForSettingsPage("parentalControlScreen")
            tryCompare(screen.enterPinDialog, "opened", true, 5000)
            // The page has slid in under the prompt: the field still has the keys.
            settled()
            const field = findChild(screen.enterPinDialog.contentItem, "pinField")
            compare(focused(), field, "the PIN field, not " + FocusCheck.describe(focused()))
            // An Enter too early does nothing (no PIN yet), and queues nothing behind the prompt.
            keyClick(Qt.Key_Return)
            verify(screen.enterPinDialog.opened)
            typeText("1234")
            keyClick(Qt.Key_Return)
            tryCompare(screen.enterPinDialog, "visible", false, 10000)
            verify(screen.unlocked)
            verify(ParentalControlState.enabled, "still on")
            verify(ParentalControlState.hasPin, "the PIN is kept")
            settled()
            ParentalControlState.requestDisable()
            tryCompare(ParentalControlState, "enabled", false, 10000)
        }

        function signInAs(name) {
            ActiveSourceState.requestLoginXtream(name, "pass", TestPanel.url, "user")
            tryVerify(function () { return ActiveSourceState.profile.name === name && !ActiveSourceState.loading }, 20000)
            tryVerify(function () {
                return Router.location === "/home" && navigator.currentPage
                       && navigator.currentPage.objectName === "homeShell" && !JustSignedInState.value
            }, 20000, "home after signing in as " + name)
        }

        function rowWhere(screen, test) {
            for (let i = 0; i < screen.rowCount; ++i) {
                const row = screen.rowAt(i)
                if (row && test(row))
                    return row
            }
            return null
        }

        function test_06_savedAccountsAfterRemoveAndEdit() {
            signInAs("Second")
            signInAs("Third")
            Router.go("/settings")
            waitForSettingsPage("settingsScreen")
            Router.push("/settings/profiles")
            const screen = waitForSettingsPage("profilesSettingsScreen")
            tryVerify(function () { return screen.rowCount >= 3 }, 5000)
            settled()
            // Newest first: Third (active), Second, Focus. Remove Second by keyboard.
            const second = rowWhere(screen, row => row.profileName === "Second")
            compare(second.index, 1)
            second.removeButton.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            tryCompare(screen.removeDialog, "opened", true, 5000)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Return)
            tryVerify(function () { return screen.rowCount === 2 }, 10000)
            settled()
            // Its neighbour, the row that took its place.
            const neighbour = screen.rowAt(1)
            compare(neighbour.profileName, "Focus")
            compare(focused(), neighbour.card, "on the next row, not " + FocusCheck.describe(focused()))

            // Edit the last row and save: focus comes back to that row, not the first.
            neighbour.editButton.forceActiveFocus(Qt.TabFocusReason)
            const editedId = neighbour.profileId
            keyClick(Qt.Key_Return)
            const form = waitForSettingsPage("loginScreen")
            const name = findChild(form, "xtreamName")
            tryVerify(function () { return findChild(form, "xtreamPassword").text === "pass" }, 10000)
            name.text = "Renamed"
            findChild(form, "xtreamPassword").forceActiveFocus()
            keyClick(Qt.Key_Return)
            const back = waitForSettingsPage("profilesSettingsScreen")
            const edited = () => rowWhere(back, row => row.profileId === editedId)
            tryVerify(function () { return edited() && edited().profileName === "Renamed" }, 10000)
            settled()
            compare(focused(), edited().editButton, "on the edited row, not " + FocusCheck.describe(focused()))
        }

        function test_07_liveTvRailAndTheLastPlayedChannel() {
            const list = []
            for (let i = 1; i <= 40; ++i)
                list.push({ stream_id: 900 + i, name: "Channel " + i, category_id: "5" })
            TestPanel.setAnswer("get_live_categories", JSON.stringify([{ category_id: "5", category_name: "News" }]))
            TestPanel.setAnswer("get_live_streams", JSON.stringify(list))
            // A fresh account, so that its lists are these.
            signInAs("Live")
            Router.go("/live")
            const shell = navigator.currentPage
            tryVerify(function () {
                const p = shell.currentSectionPage()
                return p && p.objectName === "liveTvScreen" && p.channelList && p.channelList.channels.count === 40
            }, 10000, "Live TV with its 40 channels")
            const live = shell.currentSectionPage()
            verify(live.focusSidebar())
            settled()
            // Left from the category sidebar reaches the section rail, on the desktop too.
            keyClick(Qt.Key_Left)
            settled()
            compare(focused(), shell.sidebar.itemAt(1), "the Live TV item, not " + FocusCheck.describe(focused()))

            // Into the grid, to the 21st card, and play it.
            keyClick(Qt.Key_Right)
            tryVerify(function () { return live.sidebar.activeFocus }, 5000)
            keyClick(Qt.Key_Right)
            const grid = live.channelList.grid
            tryVerify(function () { return grid.activeFocus }, 5000)
            grid.currentIndex = 20
            grid.currentItem.card.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            const player = waitForPlayer("/player/live")
            // Zapping on twice in the player.
            player.session.nextChannel()
            player.session.nextChannel()
            compare(player.session.title, "Channel 23")
            keyClick(Qt.Key_Escape)
            tryCompare(Router, "location", "/live", 10000)
            settled()
            verify(grid.currentItem && grid.currentItem.card === focused(),
                   "a channel card has focus, not " + FocusCheck.describe(focused()))
            compare(grid.currentIndex, 22, "the card of the channel played last")
            const cell = grid.currentItem
            verify(cell.y + cell.height > grid.contentY && cell.y < grid.contentY + grid.height, "scrolled into view")
        }

        // Runs after the Live TV case: the account "Live" has its 40 channels and the panel's
        // twelve series.
        function test_08_searchReturnsToTheOpenedResult_data() {
            return [
                { tag: "series details", text: "Series 1", row: "seriesRow", rights: 1, location: "/series-details" },
                { tag: "channel in the player", text: "Channel 2", row: "liveRow", rights: 2, location: "/player/live" }
            ]
        }
        function test_08_searchReturnsToTheOpenedResult(data) {
            Router.go("/search")
            const shell = navigator.currentPage
            tryVerify(function () { const p = shell.currentSectionPage(); return p && p.objectName === "searchScreen" },
                      10000)
            const search = shell.currentSectionPage()
            // Coming back to the section restores where focus was; this case starts at the field.
            search.focusField()
            tryVerify(function () { return search.searchBar.field.activeFocus }, 5000, "the field takes focus")
            search.searchBar.field.text = ""
            typeText(data.text)
            const row = search[data.row]
            tryVerify(function () { return row.visible && row.list.count > data.rights }, 10000, "results for " + data.text)
            // Down to the row, Right along it, Enter.
            while (!row.list.activeFocus) {
                keyClick(Qt.Key_Down)
                verify(search.activeFocus, "focus stays on the screen")
            }
            for (let i = 0; i < data.rights; ++i)
                keyClick(Qt.Key_Right)
            const opened = row.list.view.currentItem
            compare(row.list.currentIndex, data.rights)
            verify(opened.activeFocus)
            settled()
            keyClick(Qt.Key_Return)
            tryCompare(Router, "location", data.location, 10000)
            settled()
            keyClick(Qt.Key_Escape)
            tryCompare(Router, "location", "/search", 10000)
            settled()
            compare(focused(), opened, "back on the result that was opened, not " + FocusCheck.describe(focused()))
        }

        // Every settings page by keyboard: Down through its controls and Back to the hub, where
        // focus is on the page's tile again.
        function test_09_settingsPagesByKeyboard_data() {
            return ["/settings/profiles", "/settings/parental", "/settings/player", "/settings/backup",
                    "/settings/about"].map(route => ({ tag: route, route: route }))
        }
        function test_09_settingsPagesByKeyboard(data) {
            Router.go("/settings")
            const hub = waitForSettingsPage("settingsScreen")
            const tile = findChild(hub, "settingsTile_" + data.route)
            verify(tile, data.route)
            tile.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            tryCompare(Router, "path", data.route, 5000)
            tryVerify(function () {
                const page = navigator.currentPage.currentSectionPage()
                return page && page !== hub && page.parent && !page.parent.busy
            }, 10000)
            const page = navigator.currentPage.currentSectionPage()
            settled()
            verify(inside(focused(), page), "focus is on the page, not " + FocusCheck.describe(focused()))
            for (let i = 0; i < 6; ++i) {
                keyClick(Qt.Key_Down)
                settled()
            }
            keyClick(Qt.Key_Escape)
            tryCompare(Router, "path", "/settings", 5000)
            settled()
            compare(focused(), tile, "back on the page's tile, not " + FocusCheck.describe(focused()))
        }

        // Opens a settings page from the hub by keyboard.
        function openSettingsPage(route, name) {
            Router.go("/settings")
            const hub = waitForSettingsPage("settingsScreen")
            findChild(hub, "settingsTile_" + route).forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            return waitForSettingsPage(name)
        }

        // A key, then the outcome: the dialog gone, focus settled on `opener`.
        function closesBackOn(dialog, key, opener, what) {
            keyClick(key)
            tryCompare(dialog, "visible", false, 5000)
            settled()
            compare(focused(), opener, what + ": back on " + opener.objectName + ", not " + FocusCheck.describe(focused()))
        }

        // Open, with focus on `field` or inside it (a list's current row).
        function opensWithFocusOn(dialog, field) {
            tryCompare(dialog, "opened", true, 5000)
            settled()
            verify(inside(focused(), field), "on " + field.objectName + ", not " + FocusCheck.describe(focused()))
        }

        // Every parental control dialog by keyboard, each left by Escape and by Back, each
        // handing focus back to the control that opened it.
        function test_10_parentalDialogsByKeyboard_data() {
            return [{ tag: "Escape", key: Qt.Key_Escape }, { tag: "Back", key: Qt.Key_Back }]
        }
        function test_10_parentalDialogsByKeyboard(data) {
            if (ParentalControlState.enabled) {
                ParentalControlState.requestDisable()
                tryCompare(ParentalControlState, "enabled", false, 10000)
            }
            let screen = openSettingsPage("/settings/parental", "parentalControlScreen")
            const switchRow = findChild(screen, "enableSwitchRow")
            tryVerify(function () { return switchRow.activeFocus }, 5000, "the switch row takes focus")
            settled()

            // Turning it on asks for a new PIN; leaving the dialog keeps it off.
            keyClick(Qt.Key_Return)
            opensWithFocusOn(screen.setPinDialog, screen.setPinDialog.newPinField)
            closesBackOn(screen.setPinDialog, data.key, switchRow, "set-PIN dismissed")
            verify(!ParentalControlState.enabled, "still off")

            // A PIN typed twice and saved, keys only.
            keyClick(Qt.Key_Return)
            opensWithFocusOn(screen.setPinDialog, screen.setPinDialog.newPinField)
            typeText("1234")
            keyClick(Qt.Key_Return)
            settled()
            compare(focused(), screen.setPinDialog.confirmPinField)
            typeText("1234")
            keyClick(Qt.Key_Return)
            settled()
            compare(focused(), screen.setPinDialog.buttons.confirmButton)
            closesBackOn(screen.setPinDialog, Qt.Key_Return, switchRow, "PIN saved")
            tryVerify(function () { return ParentalControlState.enabled && ParentalControlState.hasPin && screen.unlocked },
                      10000, "on, with its PIN")
            settled()

            // "Change PIN" on the unlocked page: its dialog comes back to the button.
            const change = findChild(screen, "changePinButton")
            change.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            opensWithFocusOn(screen.setPinDialog, screen.setPinDialog.newPinField)
            closesBackOn(screen.setPinDialog, data.key, change, "change-PIN dismissed")

            // A new visit asks for the PIN; leaving the prompt shows the locked page.
            keyClick(Qt.Key_Escape)
            tryCompare(Router, "path", "/settings", 5000)
            screen = openSettingsPage("/settings/parental", "parentalControlScreen")
            opensWithFocusOn(screen.enterPinDialog, screen.enterPinDialog.pinField)
            closesBackOn(screen.enterPinDialog, data.key, findChild(screen, "enableSwitchRow"), "prompt dismissed")
            verify(!screen.unlocked)

            // "Enter PIN" on the locked page, dismissed and then answered.
            const enter = findChild(screen, "enterPinButton")
            verify(enter.visible)
            enter.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            opensWithFocusOn(screen.enterPinDialog, screen.enterPinDialog.pinField)
            closesBackOn(screen.enterPinDialog, data.key, enter, "enter-PIN dismissed")
            keyClick(Qt.Key_Return)
            opensWithFocusOn(screen.enterPinDialog, screen.enterPinDialog.pinField)
            typeText("1234")
            keyClick(Qt.Key_Return)
            tryCompare(screen.enterPinDialog, "visible", false, 10000)
            tryCompare(screen, "unlocked", true, 5000)
            // The button has gone with the lock: focus is on the page's first control.
            settled()
            compare(focused(), findChild(screen, "enableSwitchRow"), "not " + FocusCheck.describe(focused()))

            // Change PIN while locked: the prompt first, then the new PIN, and back on the button.
            keyClick(Qt.Key_Escape)
            tryCompare(Router, "path", "/settings", 5000)
            screen = openSettingsPage("/settings/parental", "parentalControlScreen")
            opensWithFocusOn(screen.enterPinDialog, screen.enterPinDialog.pinField)
            closesBackOn(screen.enterPinDialog, data.key, findChild(screen, "enableSwitchRow"), "prompt dismissed")
            const locked = findChild(screen, "changePinButton")
            locked.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            opensWithFocusOn(screen.enterPinDialog, screen.enterPinDialog.pinField)
            typeText("1234")
            keyClick(Qt.Key_Return)
            opensWithFocusOn(screen.setPinDialog, screen.setPinDialog.newPinField)
            closesBackOn(screen.setPinDialog, data.key, locked, "new PIN dismissed after the prompt")

            ParentalControlState.requestDisable()
            tryCompare(ParentalControlState, "enabled", false, 10000)
        }

        // The saved accounts' dialog and forms by keyboard: each way out lands on its opener.
        function test_11_savedAccountsDialogsByKeyboard_data() {
            return [{ tag: "Escape", key: Qt.Key_Escape }, { tag: "Back", key: Qt.Key_Back }]
        }
        function test_11_savedAccountsDialogsByKeyboard(data) {
            const screen = openSettingsPage("/settings/profiles", "profilesSettingsScreen")
            tryVerify(function () { return screen.rowCount >= 2 }, 5000)
            settled()
            const row = screen.rowAt(screen.rowCount - 1)
            const count = screen.rowCount

            // Remove, dismissed by the key and by Cancel.
            row.removeButton.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            opensWithFocusOn(screen.removeDialog, findChild(screen.removeDialog.footer, "removeCancel"))
            closesBackOn(screen.removeDialog, data.key, row.removeButton, "removal dismissed")
            keyClick(Qt.Key_Return)
            opensWithFocusOn(screen.removeDialog, findChild(screen.removeDialog.footer, "removeCancel"))
            closesBackOn(screen.removeDialog, Qt.Key_Return, row.removeButton, "removal cancelled")
            compare(screen.rowCount, count, "nothing removed")

            // Edit, left without saving.
            row.editButton.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            waitForSettingsPage("loginScreen")
            settled()
            keyClick(data.key)
            waitForSettingsPage("profilesSettingsScreen")
            settled()
            compare(focused(), row.editButton, "back on Edit, not " + FocusCheck.describe(focused()))

            // Add account, left without adding.
            const add = findChild(screen, "addAccountButton")
            add.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            waitForSettingsPage("loginScreen")
            settled()
            keyClick(data.key)
            waitForSettingsPage("profilesSettingsScreen")
            settled()
            compare(focused(), add, "back on \"Add account\", not " + FocusCheck.describe(focused()))
            compare(screen.rowCount, count)
        }

        // The player settings' language choices by keyboard: dismissed, then chosen.
        function test_12_playerSettingsChoicesByKeyboard_data() {
            return [{ tag: "audio, Escape", card: "audioLanguageCard", key: Qt.Key_Escape },
                    { tag: "subtitles, Back", card: "subtitleLanguageCard", key: Qt.Key_Back }]
        }
        function test_12_playerSettingsChoicesByKeyboard(data) {
            const screen = openSettingsPage("/settings/player", "playerSettingsScreen")
            settled()
            const card = findChild(screen, data.card)
            // Down from the first control reaches it.
            let steps = 0
            while (!card.activeFocus && steps++ < 20) {
                keyClick(Qt.Key_Down)
                settled()
            }
            verify(card.activeFocus, "Down reaches " + data.card + ", focus is " + FocusCheck.describe(focused()))
            const picker = findChild(card, "languagePicker")
            const list = findChild(picker.contentItem, "languageList")
            keyClick(Qt.Key_Return)
            opensWithFocusOn(picker, list)
            closesBackOn(picker, data.key, card, "choice dismissed")

            const before = findChild(card, "languageChoiceValue").text
            keyClick(Qt.Key_Return)
            opensWithFocusOn(picker, list)
            keyClick(Qt.Key_Down)
            settled()
            closesBackOn(picker, Qt.Key_Return, card, "chosen")
            verify(findChild(card, "languageChoiceValue").text !== before, "the choice is shown")
        }
    }
}
