import Telvora
import QtQuick

// The shell's line icons, drawn on a 24-unit grid: an outline look and a filled look of the
// same shape (the filled one marks the selected section).
Canvas {
    id: icon

    property string name: "home"
    property bool filled: false
    property color color: AppTheme.secondaryText
    // Used for the marks drawn inside a filled shape (the tick of a filled check).
    property color cutColor: AppTheme.background
    property real size: 24

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    antialiasing: true
    renderStrategy: Canvas.Cooperative

    onNameChanged: requestPaint()
    onFilledChanged: requestPaint()
    onColorChanged: requestPaint()
    onCutColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    Component.onCompleted: requestPaint()

    // Each part: `d` an SVG path; `body` filled in the filled look; `cut` drawn over a filled
    // body in the cut colour (else stroked); `dot` always filled.
    function gearPath() {
        const teeth = 8
        const outer = 10.2
        const inner = 7.6
        let d = ""
        for (let i = 0; i < teeth; ++i) {
            const a = i * 2 * Math.PI / teeth
            const points = [[a - 0.30, inner], [a - 0.20, outer], [a + 0.20, outer], [a + 0.30, inner]]
            for (let j = 0; j < points.length; ++j) {
                const x = 12 + points[j][1] * Math.cos(points[j][0])
                const y = 12 + points[j][1] * Math.sin(points[j][0])
                d += (i === 0 && j === 0 ? "M" : "L") + x.toFixed(2) + " " + y.toFixed(2) + " "
            }
        }
        return d + "Z M15.2 12 A3.2 3.2 0 1 0 8.8 12 A3.2 3.2 0 1 0 15.2 12 Z"
    }

    function partsOf(iconName) {
        switch (iconName) {
        case "home":
            return [{ d: "M3.5 10.4 L12 3.5 L20.5 10.4 L20.5 20.5 L14.6 20.5 L14.6 14.4 L9.4 14.4 L9.4 20.5 L3.5 20.5 Z", body: true }]
        case "live":
            return [{ d: "M4.5 7.5 L19.5 7.5 Q21 7.5 21 9 L21 18.5 Q21 20 19.5 20 L4.5 20 Q3 20 3 18.5 L3 9 Q3 7.5 4.5 7.5 Z", body: true },
                    { d: "M8 3 L12 7.2 L16 3" }]
        case "movies":
            return [{ d: "M3 10 L21 10 L21 19 Q21 20.5 19.5 20.5 L4.5 20.5 Q3 20.5 3 19 Z", body: true },
                    { d: "M3.2 8.6 L2.6 5.9 Q2.4 4.6 3.7 4.3 L18.6 1.1 Q19.9 0.9 20.2 2.2 L20.7 4.9 Z", body: true },
                    { d: "M7.6 7.7 L9.6 3.3 M13 6.5 L15 2.2", cut: true }]
        case "series":
            return [{ d: "M6 3.2 L18 3.2 M4.2 6.2 L19.8 6.2" },
                    { d: "M4.5 9 L19.5 9 Q21 9 21 10.5 L21 19.5 Q21 21 19.5 21 L4.5 21 Q3 21 3 19.5 L3 10.5 Q3 9 4.5 9 Z", body: true },
                    { d: "M10.2 12.2 L14.8 15 L10.2 17.8 Z", cut: true }]
        case "search":
            return [{ d: "M16.5 10.5 A6 6 0 1 0 4.5 10.5 A6 6 0 1 0 16.5 10.5 Z M15 15 L20.5 20.5" }]
        case "favorites":
            return [{ d: "M12 20.3 C5.6 15.9 2.8 12.6 2.8 8.9 C2.8 6.1 5 4 7.6 4 C9.4 4 11 5 12 6.6 C13 5 14.6 4 16.4 4 C19 4 21.2 6.1 21.2 8.9 C21.2 12.6 18.4 15.9 12 20.3 Z", body: true }]
        case "settings":
            return [{ d: gearPath(), body: true }]
        case "back":
            return [{ d: "M20 12 L4.5 12 M10.5 5.5 L4 12 L10.5 18.5" }]
        case "offline":
            return [{ d: "M2.5 8.6 Q12 0.8 21.5 8.6 M5.6 12.2 Q12 7 18.4 12.2 M8.8 15.7 Q12 13.3 15.2 15.7 M3 3 L21 21" },
                    { d: "M13.3 19.3 A1.3 1.3 0 1 0 10.7 19.3 A1.3 1.3 0 1 0 13.3 19.3 Z", dot: true }]
        case "check":
            return [{ d: "M21 12 A9 9 0 1 0 3 12 A9 9 0 1 0 21 12 Z", body: true },
                    { d: "M7.6 12.3 L10.6 15.3 L16.6 9.2", cut: true }]
        case "error":
            return [{ d: "M21 12 A9 9 0 1 0 3 12 A9 9 0 1 0 21 12 Z", body: true },
                    { d: "M12 7 L12 13.2", cut: true },
                    { d: "M13.2 16.6 A1.2 1.2 0 1 0 10.8 16.6 A1.2 1.2 0 1 0 13.2 16.6 Z", dot: true, cut: true }]
        default:
            return []
        }
    }

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.clearRect(0, 0, width, height)
        ctx.save()
        ctx.scale(width / 24, height / 24)
        ctx.lineWidth = 1.8
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        ctx.fillRule = Qt.OddEvenFill
        const parts = partsOf(name)
        for (let i = 0; i < parts.length; ++i) {
            const part = parts[i]
            const inside = part.cut && filled
            const colour = inside ? cutColor : color
            ctx.strokeStyle = colour
            ctx.fillStyle = colour
            ctx.beginPath()
            ctx.path = part.d
            if (part.dot) {
                ctx.fill()
            } else if (part.body && filled) {
                ctx.fill()
                ctx.stroke()
            } else {
                ctx.stroke()
            }
        }
        ctx.restore()
    }
}
