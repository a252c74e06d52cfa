pragma Singleton
import QtQuick

// Our own line icons on a 24-unit grid: each is an SVG path drawn with round strokes, or filled
// where `filled` says so. AppIcon turns a name into a crisp, coloured image.
QtObject {
    readonly property var glyphs: ({
        "search": { d: "M17 10.5A6.5 6.5 0 1 1 4 10.5A6.5 6.5 0 1 1 17 10.5ZM15.3 15.3L20.5 20.5" },
        "close": { d: "M6 6L18 18M18 6L6 18" },
        "check": { d: "M5 12.5L10 17.5L19 7" },
        "chevronRight": { d: "M9 5L16 12L9 19" },
        "chevronLeft": { d: "M15 5L8 12L15 19" },
        "arrowBack": { d: "M20 12H4.5M11 5L4 12L11 19" },
        "add": { d: "M12 5V19M5 12H19" },
        "play": { d: "M8 5.2L19.2 12L8 18.8Z", filled: true },
        "star": { d: "M12 2.8L14.41 9.28L21.32 9.57L15.9 13.87L17.76 20.53L12 16.7L6.24 20.53L8.1 13.87L2.68 9.57L9.59 9.28Z", filled: true },
        "tv": { d: "M4.5 7H19.5A1.5 1.5 0 0 1 21 8.5V17.5A1.5 1.5 0 0 1 19.5 19H4.5A1.5 1.5 0 0 1 3 17.5V8.5A1.5 1.5 0 0 1 4.5 7ZM8 2.8L12 7L16 2.8" },
        "movie": { d: "M5 3H19A1 1 0 0 1 20 4V20A1 1 0 0 1 19 21H5A1 1 0 0 1 4 20V4A1 1 0 0 1 5 3ZM8 3V21M16 3V21M4 8H8M4 12H8M4 16H8M16 8H20M16 12H20M16 16H20" },
        "series": { d: "M7.5 3.5H19.5A1 1 0 0 1 20.5 4.5V16.5M4.5 7.5H15.5A1 1 0 0 1 16.5 8.5V19.5A1 1 0 0 1 15.5 20.5H4.5A1 1 0 0 1 3.5 19.5V8.5A1 1 0 0 1 4.5 7.5ZM8.5 11.5L12.5 14L8.5 16.5Z" },
        "cloudOff": { d: "M8 8.2A5.5 5.5 0 0 1 17.2 10.2A3.9 3.9 0 0 1 19.6 17.1M16 18.5H7A4 4 0 0 1 5.5 10.8M3 3L21 21" },
        "refresh": { d: "M19.5 12A7.5 7.5 0 1 1 17.3 6.7M18 2.8V7.2H13.6" },
        "sort": { d: "M4 6.5H20M4 12H15M4 17.5H10" },
        "server": { d: "M5 3.5H19A1 1 0 0 1 20 4.5V9.5A1 1 0 0 1 19 10.5H5A1 1 0 0 1 4 9.5V4.5A1 1 0 0 1 5 3.5ZM5 13.5H19A1 1 0 0 1 20 14.5V19.5A1 1 0 0 1 19 20.5H5A1 1 0 0 1 4 19.5V14.5A1 1 0 0 1 5 13.5ZM8 7H8.01M8 17H8.01" },
        "playlist": { d: "M4 6H15M4 11H15M4 16H10M18.5 16.5V7.5L21 8.5M18.5 17A2 2 0 1 1 14.5 17A2 2 0 1 1 18.5 17Z" },
        "eye": { d: "M2 12C4.8 7.2 8.2 5 12 5C15.8 5 19.2 7.2 22 12C19.2 16.8 15.8 19 12 19C8.2 19 4.8 16.8 2 12ZM15 12A3 3 0 1 1 9 12A3 3 0 1 1 15 12Z" },
        "eyeOff": { d: "M9.9 5.3A10.5 10.5 0 0 1 12 5C15.8 5 19.2 7.2 22 12A17 17 0 0 1 19.3 15.5M14.1 14.2A3 3 0 0 1 9.8 9.9M6.6 6.7C4.8 7.9 3.3 9.7 2 12C4.8 16.8 8.2 19 12 19C13.9 19 15.7 18.4 17.3 17.4M3 3L21 21" },
        "delete": { d: "M4 7H20M9.5 7V4.5H14.5V7M6.2 7L7.1 19.6A1.5 1.5 0 0 0 8.6 21H15.4A1.5 1.5 0 0 0 16.9 19.6L17.8 7M10 11V17M14 11V17" },
        "home": { d: "M3 11L12 3.5L21 11M5.5 9V20H18.5V9M10 20V14H14V20" },
        "heart": { d: "M12 20C5.2 15.4 2.5 11.8 2.5 8.6C2.5 5.7 4.7 3.6 7.3 3.6C9.3 3.6 11 4.8 12 6.6C13 4.8 14.7 3.6 16.7 3.6C19.3 3.6 21.5 5.7 21.5 8.6C21.5 11.8 18.8 15.4 12 20Z" },
        "person": { d: "M16 7.5A4 4 0 1 1 8 7.5A4 4 0 1 1 16 7.5ZM4.5 20.5C5.3 16.6 8.3 14.5 12 14.5C15.7 14.5 18.7 16.6 19.5 20.5" },
        "tune": { d: "M4 6H13M17 6H20M15 3.8V8.2M4 12H7M11 12H20M9 9.8V14.2M4 18H15M19 18H20M17 15.8V20.2" },
        "info": { d: "M21 12A9 9 0 1 1 3 12A9 9 0 1 1 21 12ZM12 11V16.5M12 7.6H12.01" },
        "logout": { d: "M14 4H18.5A1.5 1.5 0 0 1 20 5.5V18.5A1.5 1.5 0 0 1 18.5 20H14M10 16.5L14.5 12L10 7.5M14.5 12H3.5" },
        "menu": { d: "M4 6.5H20M4 12H20M4 17.5H20" },
        "lock": { d: "M6.5 10.5H17.5A1.5 1.5 0 0 1 19 12V19.5A1.5 1.5 0 0 1 17.5 21H6.5A1.5 1.5 0 0 1 5 19.5V12A1.5 1.5 0 0 1 6.5 10.5ZM8 10.5V7.5A4 4 0 0 1 16 7.5V10.5" }
    })

    function has(name) {
        return glyphs[name] !== undefined
    }

    // An SVG document for the icon in the given colour, as a data URL for an Image.
    function url(name, color, strokeWidth) {
        const glyph = glyphs[name]
        if (!glyph)
            return ""
        const hex = color.toString()
        const paint = glyph.filled
                ? 'fill="' + hex + '" stroke="' + hex + '" stroke-width="1" stroke-linejoin="round"'
                : 'fill="none" stroke="' + hex + '" stroke-width="' + strokeWidth
                  + '" stroke-linecap="round" stroke-linejoin="round"'
        const svg = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="'
                + glyph.d + '" ' + paint + '/></svg>'
        return "data:image/svg+xml;utf8," + encodeURIComponent(svg)
    }
}
