import Telvora
import QtQuick
import QtTest

// AppIcon draws every glyph of AppIcons; section icons fill their body in the filled look and
// draw their inner marks in the cut colour, while line icons look the same in both looks.
Item {
    id: root
    width: 400
    height: 200

    Rectangle {
        id: backdrop
        width: 96
        height: 96
        color: "black"

        AppIcon {
            id: icon
            anchors.centerIn: parent
            size: 64
            color: "#ff0000"
            cutColor: "#0000ff"
        }
    }

    TestCase {
        name: "AppIcons"
        when: windowShown

        // Counts the pixels of the drawn icon that are mostly red and mostly blue.
        function paint(name, filled) {
            icon.name = name
            icon.filled = filled
            tryCompare(icon, "status", Image.Ready)
            // Grabbing renders the window as it stands.
            const image = grabImage(backdrop)
            let red = 0
            let blue = 0
            for (let y = 0; y < image.height; y += 2) {
                for (let x = 0; x < image.width; x += 2) {
                    const p = image.pixel(x, y)
                    if (p.r > 0.5 && p.b < 0.3)
                        ++red
                    else if (p.b > 0.5 && p.r < 0.3)
                        ++blue
                }
            }
            return { red: red, blue: blue }
        }

        function test_everyGlyphDraws() {
            const names = Object.keys(AppIcons.glyphs)
            verify(names.length > 0)
            for (const name of names) {
                verify(AppIcons.has(name), name)
                verify(paint(name, false).red > 0, name + " draws something")
            }
            verify(!AppIcons.has("no such icon"))
            compare(AppIcons.url("no such icon", "red", 2), "")
        }

        function test_filledLook_data() {
            return [
                { tag: "home: a body only", name: "home", cut: false },
                { tag: "favorites: a body only", name: "favorites", cut: false },
                { tag: "settings: a body with a hole", name: "settings", cut: false },
                { tag: "movies: marks cut out", name: "movies", cut: true },
                { tag: "series: marks cut out", name: "series", cut: true },
                { tag: "check circle: tick cut out", name: "checkCircle", cut: true },
                { tag: "error circle: mark and dot cut out", name: "errorCircle", cut: true },
            ]
        }

        function test_filledLook(data) {
            const outline = paint(data.name, false)
            const filled = paint(data.name, true)
            verify(filled.red > outline.red * 1.5,
                   "filled " + filled.red + " vs outline " + outline.red)
            compare(outline.blue, 0)
            compare(filled.blue > 0, data.cut)
        }

        function test_lineIconsIgnoreTheLook_data() {
            return [
                { tag: "search", name: "search" },
                { tag: "arrowBack", name: "arrowBack" },
                { tag: "play (solid)", name: "play" },
            ]
        }

        function test_lineIconsIgnoreTheLook(data) {
            compare(paint(data.name, true), paint(data.name, false))
        }
    }
}
