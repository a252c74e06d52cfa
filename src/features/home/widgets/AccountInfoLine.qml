import Telvora
import QtQuick

// The user name of an Xtream Codes account and when it expires; nothing for a playlist account.
Text {
    id: line

    // The active profile as ActiveSourceState gives it.
    property var profile: ({})

    readonly property bool shown: profile && profile.isXtream === true
    readonly property string expiry: profile && profile.expiresAt !== undefined && profile.expiresAt !== null
                                     && !isNaN(profile.expiresAt)
                                     ? TextFormats.calendarDate(profile.expiresAt) : "Unlimited"

    objectName: "accountInfoLine"
    visible: shown
    text: shown ? profile.username + " · Expires " + expiry : ""
    font: AppTextStyles.build(400, 13)
    color: AppTheme.secondaryText
    elide: Text.ElideRight
    maximumLineCount: 1
}
