import Telvora
import QtQuick

// The mark of what plays from a channel's archive: a programme of the guide, a channel card, a
// switcher row. The accent keeps it clear on every surface and beside the secondary text.
AppIcon {
    objectName: "archiveMark"
    name: "history"
    size: 16
    strokeWidth: 2
    color: AppTheme.accent
}
