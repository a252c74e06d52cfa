import Telvora
import QtQuick

// What each page of the router shows: the screen for a route, the shell, a pushed screen or
// the router's error page, with the properties the screen takes.
QtObject {
    id: screens

    readonly property Component splash: Component { SplashScreen {} }
    readonly property Component mediaSync: Component { MediaSyncScreen {} }
    readonly property Component shell: Component { HomeShell {} }
    readonly property Component titlePage: Component { SectionTitlePage {} }
    readonly property Component errorPage: Component { RouterErrorPage {} }
    readonly property Component login: Component { LoginScreen {} }
    readonly property Component player: Component { PlayerScreen {} }
    readonly property Component home: Component { HomeScreen {} }
    readonly property Component liveTv: Component { LiveTvScreen {} }
    readonly property Component settings: Component { SettingsScreen {} }
    readonly property Component profilesSettings: Component { ProfilesSettingsScreen {} }
    readonly property Component parentalControl: Component { ParentalControlScreen {} }
    readonly property Component backupRestore: Component { BackupRestoreScreen {} }
    readonly property Component about: Component { AboutScreen {} }

    // Sections whose screens come later show their title page.
    readonly property var titles: ({
        "/vod": { title: "Movies", iconName: "movies", leading: "none", subtitle: "Movies by category, sorted your way." },
        "/series": { title: "Series", iconName: "series", leading: "none", subtitle: "Series by category, with seasons and episodes." },
        "/search": { title: "Search", iconName: "search", leading: "home", subtitle: "Channels, movies and series by name." },
        "/favorites": { title: "Favorites", iconName: "favorites", leading: "home", subtitle: "The channels, movies and series you marked." },
        "/settings/player": { title: "Player settings", iconName: "settings", leading: "back" },
        "/vod-details": { title: "Movie", iconName: "movies", leading: "back" },
        "/series-details": { title: "Series", iconName: "series", leading: "back" }
    })

    function _titlePage(entry) {
        const t = screens.titles[entry.path] || { title: entry.path, iconName: "home", leading: "back" }
        const extra = entry.extra || {}
        let subtitle = t.subtitle || ""
        if (extra.subtitle)
            subtitle = extra.subtitle
        return {
            component: screens.titlePage,
            properties: {
                title: extra.name || extra.title || t.title,
                subtitle: subtitle,
                iconName: t.iconName,
                leading: t.leading
            }
        }
    }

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
            return _titlePage(entry)
        }
    }
}
