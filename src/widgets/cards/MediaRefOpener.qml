import Telvora
import QtQuick

// Opens a saved reference (a search result, a favorite): a channel plays at once, without a
// details screen; a movie or a series opens its details screen with the record rebuilt from the
// reference. Stream addresses are built in C++, so no password passes through here.
//   MediaRefOpener { id: opener }
//   opener.open(model.get(row))      // false when nothing opened
QtObject {
    // Plays a channel reference; false without an active source.
    function play(ref) {
        return PlayerLauncher.openPlayer(BrowseActions.mediaRefRequest(ref))
    }

    function open(ref) {
        if (!ref || !ref.kind)
            return false
        if (ref.kind === "live")
            return play(ref)
        const record = BrowseActions.detailsRecord(ref)
        Router.push(ref.kind === "vod" ? "/vod-details" : "/series-details", record)
        return true
    }
}
