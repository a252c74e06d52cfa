import Telvora
import QtQuick
import QtTest
import TelvoraWidgetsTest

// Category names in Chinese, Japanese and Korean are drawn with real glyphs, not the empty box
// of a face that lacks them: the theme's typeface falls back to the installed CJK faces
// (fonts-noto-cjk, which scripts/setup installs).
Item {
    id: root
    width: 800
    height: 400

    GlyphProbe {
        id: probe
    }

    Component {
        id: sidebarComponent
        CategorySidebar {
            width: 320
            height: 300
        }
    }

    TestCase {
        name: "CjkNames"
        when: windowShown

        function initTestCase() {
            // What the app does for Inter, for the family these tests draw with.
            probe.addThemeFallbacks(AppTextStyles.family)
        }

        function inkedColumns(image) {
            let columns = 0
            for (let x = 0; x < image.width; ++x) {
                for (let y = 0; y < image.height; ++y) {
                    if (image.pixel(x, y).a > 0) {
                        ++columns
                        break
                    }
                }
            }
            return columns
        }

        function test_namesShowRealGlyphs_data() {
            return [
                { tag: "Japanese", name: "ニュース", script: "ja" },
                { tag: "Korean", name: "뉴스", script: "ko" },
                { tag: "Chinese", name: "新闻", script: "zh" }
            ]
        }

        function test_namesShowRealGlyphs(data) {
            const sidebar = createTemporaryObject(sidebarComponent, root, {
                categories: [{ id: "1", name: data.name }], selectedId: "1" })
            let label = null
            tryVerify(function () {
                label = findChild(sidebar, "categoryLabel")
                return label !== null && label.text === data.name
            }, 3000)
            waitForRendering(label)
            verify(inkedColumns(grabImage(label)) > 0, "the name is drawn")
            // The face the label's font resolves to for this script has every character.
            const family = probe.drawingFamily(label.font, data.name, data.script)
            verify(family.length > 0, "a face with glyphs for " + data.name + " (label font " + label.font.family + ")")
            verify(family.indexOf("CJK") >= 0, family)
        }
    }
}
