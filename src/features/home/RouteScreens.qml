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
    readonly property Component playerSettings: Component { PlayerSettingsScreen {} }
    readonly property Component search: Component { SearchScreen {} }
    readonly property Component favorites: Component { FavoritesScreen {} }
    readonly property Component vod: Component { VodScreen {} }
    readonly property Component series: Component { SeriesScreen {} }
    readonly property Component vodDetails: Component { VodDetailsScreen {} }
    readonly property Component seriesDetails: Component { SeriesDetailsScreen {} }

    // Sections whose screens come later show their title page.
    readonly property var titles: ({
        "/settings": { title: "Settings", iconName: "settings", leading: "home", subtitle: "Accounts, parental control, player and backup." },
        "/settings/profiles": { title: "Saved accounts", iconName: "settings", leading: "back" },
        "/settings/parental": { title: "Parental control", iconName: "settings", leading: "back" },
        "/settings/backup": { title: "Backup and restore", iconName: "settings", leading: "back" },
        "/settings/about": { title: "About", iconName: "settings", leading: "back" }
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
        default:
            return _titlePage(entry)
        }
    }
}
