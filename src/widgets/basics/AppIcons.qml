pragma Singleton
import QtQuick

// Our own line icons on a 24-unit grid: each is an SVG path drawn with round strokes, or filled
// where `solid` says so; section icons also have a filled look. AppIcon turns a name into a
// crisp, coloured image.
QtObject {
    readonly property var glyphs: ({
        "search": { d: "M17 10.5A6.5 6.5 0 1 1 4 10.5A6.5 6.5 0 1 1 17 10.5ZM15.3 15.3L20.5 20.5" },
        "searchOff": { d: "M17 10.5A6.5 6.5 0 1 1 4 10.5A6.5 6.5 0 1 1 17 10.5ZM15.3 15.3L20.5 20.5M20.5 3.5L3.5 20.5" },
        "close": { d: "M6 6L18 18M18 6L6 18" },
        "check": { d: "M5 12.5L10 17.5L19 7" },
        // Section icons: a `body` part is filled in the filled look (the selected section), a
        // `cut` part is then drawn over it in the cut colour, a `dot` part is always filled.
        "home": { parts: [{ d: "M3.5 10.4 L12 3.5 L20.5 10.4 L20.5 20.5 L14.6 20.5 L14.6 14.4 L9.4 14.4 L9.4 20.5 L3.5 20.5 Z", body: true }] },
        "live": { parts: [{ d: "M4.5 7.5 L19.5 7.5 Q21 7.5 21 9 L21 18.5 Q21 20 19.5 20 L4.5 20 Q3 20 3 18.5 L3 9 Q3 7.5 4.5 7.5 Z", body: true },
                          { d: "M8 3 L12 7.2 L16 3" }] },
        "movies": { parts: [{ d: "M3 10 L21 10 L21 19 Q21 20.5 19.5 20.5 L4.5 20.5 Q3 20.5 3 19 Z", body: true },
                            { d: "M3.2 8.6 L2.6 5.9 Q2.4 4.6 3.7 4.3 L18.6 1.1 Q19.9 0.9 20.2 2.2 L20.7 4.9 Z", body: true },
                            { d: "M7.6 7.7 L9.6 3.3 M13 6.5 L15 2.2", cut: true }] },
        "series": { parts: [{ d: "M6 3.2 L18 3.2 M4.2 6.2 L19.8 6.2" },
                            { d: "M4.5 9 L19.5 9 Q21 9 21 10.5 L21 19.5 Q21 21 19.5 21 L4.5 21 Q3 21 3 19.5 L3 10.5 Q3 9 4.5 9 Z", body: true },
                            { d: "M10.2 12.2 L14.8 15 L10.2 17.8 Z", cut: true }] },
        "favorites": { parts: [{ d: "M12 20.3 C5.6 15.9 2.8 12.6 2.8 8.9 C2.8 6.1 5 4 7.6 4 C9.4 4 11 5 12 6.6 C13 5 14.6 4 16.4 4 C19 4 21.2 6.1 21.2 8.9 C21.2 12.6 18.4 15.9 12 20.3 Z", body: true }] },
        "settings": { parts: [{ d: "M19.26 9.75 L22.00 9.97 L22.00 14.03 L19.26 14.25 L18.72 15.55 L20.50 17.64 L17.64 20.50 L15.55 18.72 L14.25 19.26 L14.03 22.00 L9.97 22.00 L9.75 19.26 L8.45 18.72 L6.36 20.50 L3.50 17.64 L5.28 15.55 L4.74 14.25 L2.00 14.03 L2.00 9.97 L4.74 9.75 L5.28 8.45 L3.50 6.36 L6.36 3.50 L8.45 5.28 L9.75 4.74 L9.97 2.00 L14.03 2.00 L14.25 4.74 L15.55 5.28 L17.64 3.50 L20.50 6.36 L18.72 8.45 Z M15.2 12 A3.2 3.2 0 1 0 8.8 12 A3.2 3.2 0 1 0 15.2 12 Z", body: true }] },
        "offline": { parts: [{ d: "M2.5 8.6 Q12 0.8 21.5 8.6 M5.6 12.2 Q12 7 18.4 12.2 M8.8 15.7 Q12 13.3 15.2 15.7 M3 3 L21 21" },
                             { d: "M13.3 19.3 A1.3 1.3 0 1 0 10.7 19.3 A1.3 1.3 0 1 0 13.3 19.3 Z", dot: true }] },
        "checkCircle": { parts: [{ d: "M21 12 A9 9 0 1 0 3 12 A9 9 0 1 0 21 12 Z", body: true },
                                 { d: "M7.6 12.3 L10.6 15.3 L16.6 9.2", cut: true }] },
        "errorCircle": { parts: [{ d: "M21 12 A9 9 0 1 0 3 12 A9 9 0 1 0 21 12 Z", body: true },
                                 { d: "M12 7 L12 13.2", cut: true },
                                 { d: "M13.2 16.6 A1.2 1.2 0 1 0 10.8 16.6 A1.2 1.2 0 1 0 13.2 16.6 Z", dot: true, cut: true }] },
        "chevronRight": { d: "M9 5L16 12L9 19" },
        "chevronLeft": { d: "M15 5L8 12L15 19" },
        "arrowBack": { d: "M20 12H4.5M11 5L4 12L11 19" },
        "add": { d: "M12 5V19M5 12H19" },
        "play": { d: "M8 5.2L19.2 12L8 18.8Z", solid: true },
        // Player controls.
        "pause": { d: "M7 5H10V19H7ZM14 5H17V19H14Z", solid: true },
        "replay10": { d: "M4.5 12A7.5 7.5 0 1 0 6.9 6.5M4.4 3.4V7.2H8.2M9.4 10.3L10.6 9.5V15M15.4 12.3A1.7 2.7 0 1 0 12 12.3A1.7 2.7 0 1 0 15.4 12.3Z" },
        "forward10": { d: "M19.5 12A7.5 7.5 0 1 1 17.1 6.5M19.6 3.4V7.2H15.8M9.4 10.3L10.6 9.5V15M15.4 12.3A1.7 2.7 0 1 0 12 12.3A1.7 2.7 0 1 0 15.4 12.3Z" },
        "volumeUp": { d: "M4 9.5H7.5L12 5.5V18.5L7.5 14.5H4ZM15.5 9A4 4 0 0 1 15.5 15M18 6.5A7.5 7.5 0 0 1 18 17.5" },
        "volumeOff": { d: "M4 9.5H7.5L12 5.5V18.5L7.5 14.5H4ZM16 9.5L21 14.5M21 9.5L16 14.5" },
        "skipNext": { parts: [{ d: "M5.5 6L14 12L5.5 18Z", dot: true }, { d: "M17.5 6V18" }] },
        "subtitles": { d: "M4.5 5.5H19.5Q21 5.5 21 7V17Q21 18.5 19.5 18.5H4.5Q3 18.5 3 17V7Q3 5.5 4.5 5.5ZM6.5 12.5H9.5M12 12.5H17.5M6.5 15.5H13M15.5 15.5H17.5" },
        // Two arrows back and forth: the channel watched before.
        "lastChannel": { d: "M7 4L3 8L7 12M3 8H17M17 12L21 16L17 20M21 16H7" },
        "aspectRatio": { d: "M4.5 5.5H19.5Q21 5.5 21 7V17Q21 18.5 19.5 18.5H4.5Q3 18.5 3 17V7Q3 5.5 4.5 5.5ZM6.5 11V8.5H9.5M17.5 13V15.5H14.5" },
        "list": { d: "M8.5 6.5H20M8.5 12H20M8.5 17.5H20M4.5 6.5H4.51M4.5 12H4.51M4.5 17.5H4.51" },
        "star": { d: "M12 2.8L14.41 9.28L21.32 9.57L15.9 13.87L17.76 20.53L12 16.7L6.24 20.53L8.1 13.87L2.68 9.57L9.59 9.28Z", solid: true },
        "cloudOff": { d: "M8 8.2A5.5 5.5 0 0 1 17.2 10.2A3.9 3.9 0 0 1 19.6 17.1M16 18.5H7A4 4 0 0 1 5.5 10.8M3 3L21 21" },
        "refresh": { d: "M19.5 12A7.5 7.5 0 1 1 17.3 6.7M18 2.8V7.2H13.6" },
        "sort": { d: "M4 6.5H20M4 12H15M4 17.5H10" },
        "server": { d: "M5 3.5H19A1 1 0 0 1 20 4.5V9.5A1 1 0 0 1 19 10.5H5A1 1 0 0 1 4 9.5V4.5A1 1 0 0 1 5 3.5ZM5 13.5H19A1 1 0 0 1 20 14.5V19.5A1 1 0 0 1 19 20.5H5A1 1 0 0 1 4 19.5V14.5A1 1 0 0 1 5 13.5ZM8 7H8.01M8 17H8.01" },
        "playlist": { d: "M4 6H15M4 11H15M4 16H10M18.5 16.5V7.5L21 8.5M18.5 17A2 2 0 1 1 14.5 17A2 2 0 1 1 18.5 17Z" },
        "eye": { d: "M2 12C4.8 7.2 8.2 5 12 5C15.8 5 19.2 7.2 22 12C19.2 16.8 15.8 19 12 19C8.2 19 4.8 16.8 2 12ZM15 12A3 3 0 1 1 9 12A3 3 0 1 1 15 12Z" },
        "eyeOff": { d: "M9.9 5.3A10.5 10.5 0 0 1 12 5C15.8 5 19.2 7.2 22 12A17 17 0 0 1 19.3 15.5M14.1 14.2A3 3 0 0 1 9.8 9.9M6.6 6.7C4.8 7.9 3.3 9.7 2 12C4.8 16.8 8.2 19 12 19C13.9 19 15.7 18.4 17.3 17.4M3 3L21 21" },
        "delete": { d: "M4 7H20M9.5 7V4.5H14.5V7M6.2 7L7.1 19.6A1.5 1.5 0 0 0 8.6 21H15.4A1.5 1.5 0 0 0 16.9 19.6L17.8 7M10 11V17M14 11V17" },
        "person": { d: "M16 7.5A4 4 0 1 1 8 7.5A4 4 0 1 1 16 7.5ZM4.5 20.5C5.3 16.6 8.3 14.5 12 14.5C15.7 14.5 18.7 16.6 19.5 20.5" },
        "tune": { d: "M4 6H13M17 6H20M15 3.8V8.2M4 12H7M11 12H20M9 9.8V14.2M4 18H15M19 18H20M17 15.8V20.2" },
        "info": { d: "M21 12A9 9 0 1 1 3 12A9 9 0 1 1 21 12ZM12 11V16.5M12 7.6H12.01" },
        "logout": { d: "M14 4H18.5A1.5 1.5 0 0 1 20 5.5V18.5A1.5 1.5 0 0 1 18.5 20H14M10 16.5L14.5 12L10 7.5M14.5 12H3.5" },
        "sync": { d: "M20 11A8 8 0 0 0 5.6 6.3L4 8M4 4V8H8M4 13A8 8 0 0 0 18.4 17.7L20 16M20 20V16H16" },
        "deleteSweep": { d: "M3 6H12M6 6V4.5H9V6M4.2 6L4.9 17.6A1.5 1.5 0 0 0 6.4 19H8.6A1.5 1.5 0 0 0 10.1 17.6L10.8 6M15 9H21M15 13H20M15 17H18" },
        "tvOff": { d: "M9 7.5H19.5Q21 7.5 21 9V17.5M19.6 20H4.5Q3 20 3 18.5V9Q3 7.5 4.5 7.5H5M8 3L10.5 5.6M3 3L21 21" },
        "menu": { d: "M4 6.5H20M4 12H20M4 17.5H20" },
        "calendar": { d: "M5 5H19A1.5 1.5 0 0 1 20.5 6.5V19A1.5 1.5 0 0 1 19 20.5H5A1.5 1.5 0 0 1 3.5 19V6.5A1.5 1.5 0 0 1 5 5ZM3.5 10H20.5M8 3V7M16 3V7" },
        "clock": { d: "M21 12A9 9 0 1 1 3 12A9 9 0 1 1 21 12ZM12 7V12L15.5 14" },
        // A clock turning back: a programme that plays from the channel's archive.
        "history": { d: "M4.5 12A7.5 7.5 0 1 0 6.9 6.5M4.4 3.4V7.2H8.2M12 8.2V12L14.8 13.8" },
        "category": { d: "M4 4H10V10H4ZM14 4H20V10H14ZM4 14H10V20H4ZM14 14H20V20H14Z" },
        "video": { d: "M4.5 6.5H14.5A1.5 1.5 0 0 1 16 8V16A1.5 1.5 0 0 1 14.5 17.5H4.5A1.5 1.5 0 0 1 3 16V8A1.5 1.5 0 0 1 4.5 6.5ZM16 10.5L21 7.5V16.5L16 13.5" },
        "lock": { d: "M6.5 10.5H17.5A1.5 1.5 0 0 1 19 12V19.5A1.5 1.5 0 0 1 17.5 21H6.5A1.5 1.5 0 0 1 5 19.5V12A1.5 1.5 0 0 1 6.5 10.5ZM8 10.5V7.5A4 4 0 0 1 16 7.5V10.5" },
        "lockOpen": { d: "M6.5 10.5H17.5A1.5 1.5 0 0 1 19 12V19.5A1.5 1.5 0 0 1 17.5 21H6.5A1.5 1.5 0 0 1 5 19.5V12A1.5 1.5 0 0 1 6.5 10.5ZM8 10.5V7.5A4 4 0 0 1 15.6 5.8" },
        "password": { d: "M4 7.5H20A1.5 1.5 0 0 1 21.5 9V15A1.5 1.5 0 0 1 20 16.5H4A1.5 1.5 0 0 1 2.5 15V9A1.5 1.5 0 0 1 4 7.5ZM7 12H7.01M12 12H12.01M17 12H17.01" },
        "edit": { d: "M4 20H8L19 9A2.1 2.1 0 0 0 15 5L4 16ZM13.5 6.5L17.5 10.5" },
        "document": { d: "M6.5 3H14L19 8V19.5A1.5 1.5 0 0 1 17.5 21H6.5A1.5 1.5 0 0 1 5 19.5V4.5A1.5 1.5 0 0 1 6.5 3ZM14 3V8H19M8.5 13H15.5M8.5 17H13" },
        "mail": { d: "M4.5 5.5H19.5A1.5 1.5 0 0 1 21 7V17A1.5 1.5 0 0 1 19.5 18.5H4.5A1.5 1.5 0 0 1 3 17V7A1.5 1.5 0 0 1 4.5 5.5ZM3.5 6.8L12 13L20.5 6.8" },
        "warning": { d: "M12 3.5L21.5 20H2.5ZM12 10V14.5M12 17.3H12.01" },
        "uploadFile": { d: "M6.5 3H14L19 8V19.5A1.5 1.5 0 0 1 17.5 21H6.5A1.5 1.5 0 0 1 5 19.5V4.5A1.5 1.5 0 0 1 6.5 3ZM14 3V8H19M12 17.5V11M9 14L12 11L15 14" },
        "download": { d: "M12 3.5V15M7 10.5L12 15.5L17 10.5M4.5 20.5H19.5" },
        "switchAccount": { d: "M13.5 8A3.5 3.5 0 1 1 6.5 8A3.5 3.5 0 1 1 13.5 8ZM3 20C3.7 16.6 6.4 14.8 10 14.8M14.5 14.5H21M19 12.5L21 14.5L19 16.5M21 19.5H14.5M16.5 17.5L14.5 19.5L16.5 21.5" }
    })

    function has(name) {
        return glyphs[name] !== undefined
    }

    // An SVG document for the icon in the given colours, as a data URL for an Image. `filled`
    // picks the filled look of section icons; other icons look the same either way.
    function url(name, color, strokeWidth, filled, cutColor) {
        const glyph = glyphs[name]
        if (!glyph)
            return ""
        const hex = color.toString()
        const cutHex = cutColor === undefined ? hex : cutColor.toString()
        const parts = glyph.parts || [{ d: glyph.d, solid: glyph.solid === true }]
        let paths = ""
        for (const part of parts) {
            const c = part.cut && filled ? cutHex : hex
            const stroke = 'stroke="' + c + '" stroke-linecap="round" stroke-linejoin="round" '
            let paint
            if (part.solid)
                paint = 'fill="' + c + '" stroke="' + c + '" stroke-width="1" stroke-linejoin="round"'
            else if (part.dot)
                paint = 'fill="' + c + '" stroke="none"'
            else if (part.body && filled)
                paint = 'fill="' + c + '" fill-rule="evenodd" ' + stroke + 'stroke-width="' + strokeWidth + '"'
            else
                paint = 'fill="none" ' + stroke + 'stroke-width="' + strokeWidth + '"'
            paths += '<path d="' + part.d + '" ' + paint + '/>'
        }
        const svg = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">' + paths + '</svg>'
        return "data:image/svg+xml;utf8," + encodeURIComponent(svg)
    }
}
