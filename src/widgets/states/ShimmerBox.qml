import Telvora
import QtQuick

// A loading placeholder: a block in the card colour with a highlight sweeping across it.
Rectangle {
    id: box

    property real phase: 0
    readonly property real bandWidth: 0.35
    readonly property color baseColor: AppTheme.surface
    readonly property color shineColor: Qt.lighter(AppTheme.surface, 1.55)

    // The colour at position x (0..1) for the band centred on `phase`.
    function colorAt(x) {
        const d = Math.abs(x - phase) / bandWidth
        const t = d >= 1 ? 0 : 0.5 + 0.5 * Math.cos(Math.PI * d)
        return Qt.tint(baseColor, Qt.rgba(shineColor.r, shineColor.g, shineColor.b, t))
    }

    function clamp01(v) {
        return Math.max(0, Math.min(1, v))
    }

    radius: 12
    color: baseColor

    // Stops stay inside 0..1: the band is cut at the edges, not squeezed.
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: box.colorAt(0) }
        GradientStop { position: box.clamp01(box.phase - box.bandWidth); color: box.colorAt(box.clamp01(box.phase - box.bandWidth)) }
        GradientStop { position: box.clamp01(box.phase - box.bandWidth / 2); color: box.colorAt(box.clamp01(box.phase - box.bandWidth / 2)) }
        GradientStop { position: box.clamp01(box.phase); color: box.colorAt(box.clamp01(box.phase)) }
        GradientStop { position: box.clamp01(box.phase + box.bandWidth / 2); color: box.colorAt(box.clamp01(box.phase + box.bandWidth / 2)) }
        GradientStop { position: box.clamp01(box.phase + box.bandWidth); color: box.colorAt(box.clamp01(box.phase + box.bandWidth)) }
        GradientStop { position: 1; color: box.colorAt(1) }
    }

    NumberAnimation on phase {
        from: -box.bandWidth
        to: 1 + box.bandWidth
        duration: 1400
        loops: Animation.Infinite
        running: box.visible
    }
}
