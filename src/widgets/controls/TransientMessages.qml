pragma Singleton
import QtQuick

// Asks the window's message host to show a short message at the bottom that goes away by itself.
QtObject {
    // `failure`: shown on the error colour.
    signal requested(string text, int durationMs, bool failure)

    function show(text, durationMs) {
        requested(text, durationMs === undefined ? 4000 : durationMs, false)
    }

    function showFailure(text, durationMs) {
        requested(text, durationMs === undefined ? 4000 : durationMs, true)
    }
}
