import Telvora
import QtQuick

// What each page of the router shows: the screen for a route, the shell, a pushed screen or
// the router's error page, with the properties the screen takes.
QtObject {
    id: screens

    readonly property Component splash: Component { SplashScreen {} }
    readonly property Component mediaSync: Component { MediaSyncScreen {} }
    readonly property Component shell: Component { HomeShell {} }
    readonly property Component errorPage: Component { RouterErrorPage {} }
    readonly property Component login: Component { LoginScreen {} }
    readonly property Component player: Component { PlayerScreen {} }
    readonly property Component home: Component { HomeScreen {} }
    readonly property Component liveTv: Component { LiveTvScreen {} }
    readonly property Component playerSettings: Component { PlayerSettingsScreen {} }
    readonly property Component search: Component { SearchScreen {} }
    readonly property Component favorites: Component { FavoritesScreen {} }
    readonly property Component vod: Component { VodScreen {} }
    readonly property Component series: Component { SeriesScreen {} }
    readonly property Component vodDetails: Component { VodDetailsScreen {} }
    readonly property Component seriesDetails: Component { SeriesDetailsScreen {} }
    readonly property Component settings: Component { SettingsScreen {} }
    readonly property Component profilesSettings: Component { ProfilesSettingsScreen {} }
    readonly property Component parentalControl: Component { ParentalControlScreen {} }
    readonly property Component backupRestore: Component { BackupRestoreScreen {} }
    readonly property Component about: Component { AboutScreen {} }

    function _login(properties) {
        return { component: screens.login, properties: properties }
    }

    function resolve(entry) {
        switch (entry.kind) {
        case "shell":
            return { component: screens.shell, properties: { screens: screens } }
        case "error":
            return { component: screens.errorPage, properties: { location: entry.location, message: entry.message } }
        case "screen":
            if (entry.screen === "login")
                return _login(entry.extra || {})
            return { component: screens.errorPage,
                     properties: { location: entry.screen, message: "There is no page called " + entry.screen + "." } }
        }
        switch (entry.path) {
        case "/splash":
            return { component: screens.splash, properties: {} }
        case "/login":
            return _login({ mode: "route" })
        case "/media-sync":
            return { component: screens.mediaSync, properties: {} }
        case "/player/live":
        case "/player/vod":
        case "/player/series":
            // The three paths show one player; the request travels unchanged.
            return { component: screens.player, properties: { request: entry.extra } }
        case "/home":
            return { component: screens.home, properties: {} }
        case "/live":
            return { component: screens.liveTv, properties: {} }
        case "/settings/player":
            return { component: screens.playerSettings, properties: {} }
        case "/search":
            return { component: screens.search, properties: {} }
        case "/favorites":
            return { component: screens.favorites, properties: {} }
        case "/vod":
            return { component: screens.vod, properties: {} }
        case "/series":
            return { component: screens.series, properties: {} }
        case "/vod-details":
            return { component: screens.vodDetails, properties: { item: entry.extra || {} } }
        case "/series-details":
            return { component: screens.seriesDetails, properties: { item: entry.extra || {} } }
        case "/settings":
            return { component: screens.settings, properties: {} }
        case "/settings/profiles":
            return { component: screens.profilesSettings, properties: {} }
        case "/settings/parental":
            return { component: screens.parentalControl, properties: {} }
        case "/settings/backup":
            return { component: screens.backupRestore, properties: {} }
        case "/settings/about":
            return { component: screens.about, properties: {} }
        default:
            // A route of the table that no screen serves yet.
            return { component: screens.errorPage,
                     properties: { location: entry.path, message: "There is no page called " + entry.path + "." } }
        }
    }
}
