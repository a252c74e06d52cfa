import Telvora
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// The track selector: a sheet from the bottom with the video, audio and subtitle tracks of
// what is playing, a check on those in use. A choice switches the track at once and the sheet
// stays open; it reads the player again after each choice and at each opening. It takes focus
// when it opens; Escape (or a tap outside) closes it.
Popup {
    id: sheet

    required property PlayerSession session
    readonly property var columns: [videoColumn, audioColumn, subtitleColumn]

    function reload() {
        for (const c of sheet.columns)
            c.fill(sheet.session.trackRows(c.type))
    }

    function choose(column, id) {
        sheet.session.selectTrack(column.type, id)
    }

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? parent.width : 0
    height: parent ? Math.round(parent.height * 0.55) : 0
    x: 0
    y: parent ? parent.height - height : 0
    padding: 20
    topPadding: 24

    onAboutToShow: reload()
    onOpened: {
        if (!videoColumn.focusRow(-1))
            audioColumn.focusRow(-1)
    }

    background: Rectangle {
        color: AppTheme.surface
        radius: 20
        // Square at the bottom edge: only the top corners are round.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 20
            color: parent.color
        }
    }

    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; duration: 200; easing.type: Easing.OutCubic }
    }

    Connections {
        target: sheet.session.engine
        enabled: sheet.opened
        function onCurrentTracksChanged() { sheet.reload() }
    }

    contentItem: FocusScope {
        objectName: "trackSelector"
        focus: true

        Row {
            id: row
            anchors.fill: parent
            spacing: 12
            readonly property real columnWidth: (width - 2 * spacing) / 3

            TrackColumn {
                id: videoColumn
                objectName: "videoTracks"
                width: row.columnWidth
                height: row.height
                heading: "Video"
                type: "video"
                onChosen: (id) => sheet.choose(videoColumn, id)
                onRightRequested: audioColumn.focusRow(videoColumn.list.currentIndex)
            }

            TrackColumn {
                id: audioColumn
                objectName: "audioTracks"
                width: row.columnWidth
                height: row.height
                heading: "Audio"
                type: "audio"
                onChosen: (id) => sheet.choose(audioColumn, id)
                onLeftRequested: videoColumn.focusRow(audioColumn.list.currentIndex)
                onRightRequested: subtitleColumn.focusRow(audioColumn.list.currentIndex)
            }

            TrackColumn {
                id: subtitleColumn
                objectName: "subtitleTracks"
                width: row.columnWidth
                height: row.height
                heading: "Subtitles"
                type: "subtitle"
                onChosen: (id) => sheet.choose(subtitleColumn, id)
                onLeftRequested: audioColumn.focusRow(subtitleColumn.list.currentIndex)
            }
        }
    }
}
