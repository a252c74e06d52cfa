pragma Singleton
import QtQuick

// What another screen asks of Live TV: the live player's Guide key opens the guide of the
// playing channel's category there, whether Live TV is already made or not.
QtObject {
    property bool guidePending: false
    property var guideCategoryId: undefined

    signal guideRequested()

    function requestGuide(categoryId) {
        guideCategoryId = categoryId
        guidePending = true
        guideRequested()
    }

    // The category asked for; the request is gone afterwards.
    function takeGuide() {
        guidePending = false
        return guideCategoryId
    }
}
