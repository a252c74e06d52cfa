pragma Singleton
import QtQuick

// Asks the window's message host to show a short message at the bottom that goes away by itself.
QtObject {
    signal requested(string text, int durationMs)

    function show(text, durationMs) {
        requested(text, durationMs === undefined ? 4000 : durationMs)
    }
}
