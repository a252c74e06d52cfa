import QtQuick
import QtTest
import Telvora
import TelvoraTest

// The state layer as a screen uses it: singletons in bindings, watch elements whose lifetime is
// the watch.
Item {
    id: root

    readonly property bool signedIn: ActiveSourceState.signedIn
    readonly property string accountName: ActiveSourceState.profile.name || ""

    Component {
        id: channelsWatch
        LiveChannelsState {}
    }

    Component {
        id: newsWatch
        LiveChannelsState { categoryId: "News" }
    }

    TestCase {
        name: "StateElements"

        function signIn() {
            if (ActiveSourceState.signedIn)
                return
            ActiveSourceState.requestLoginM3u("", TestPanel.playlistUrl, "Test lists")
            tryCompare(ActiveSourceState, "signedIn", true, 10000)
        }

        function test_1_singletonChangeReachesABinding() {
            compare(root.signedIn, false)
            signIn()
            compare(root.signedIn, true)
            compare(root.accountName, "Test lists")
            compare(JustSignedInState.value, true)
            compare(ProfilesState.count, 1)
        }

        function test_2_elementLoadsThenShowsRows() {
            signIn()
            const watch = channelsWatch.createObject(root)
            // The sign-in check's playlist is already in memory, so the rows may be there at once.
            tryVerify(function () { return !watch.loading && watch.hasValue }, 10000)
            compare(watch.error, "")
            compare(watch.count, 2)
            compare(watch.model.count, 2)
            compare(watch.get(0).name, "Morning News")
            compare(watch.get(1).categoryId, "Sport")
            watch.destroy()
        }

        function test_3_destroyingTheElementDisposesTheState() {
            signIn()
            wait(100) // let the states of earlier tests finish going away
            const before = App.liveStateCount
            const watch = newsWatch.createObject(root)
            tryCompare(watch, "hasValue", true, 10000)
            compare(watch.count, 1)
            compare(App.liveStateCount, before + 1)
            // A second watch of the same category shares the state.
            const second = newsWatch.createObject(root)
            compare(App.liveStateCount, before + 1)
            compare(second.count, 1)
            second.destroy()
            wait(50)
            compare(App.liveStateCount, before + 1)
            watch.destroy()
            tryCompare(App, "liveStateCount", before, 5000)
        }

        function test_4_invalidateReloadsKeepingTheRows() {
            signIn()
            const watch = newsWatch.createObject(root)
            tryCompare(watch, "hasValue", true, 10000)
            const downloads = TestPanel.playlistDownloads
            watch.invalidate()
            // A playlist account reloads from its cached playlist: no new download.
            tryCompare(watch, "loading", false, 10000)
            compare(watch.count, 1)
            compare(TestPanel.playlistDownloads, downloads)
            watch.destroy()
        }
    }
}
