import Telvora
import QtQuick
import QtQuick.Controls.Basic
import Qt5Compat.GraphicalEffects as Effects

// A card that mouse, touch, keyboard and remote operate alike. A click or the activate keys
// (Enter, Return, Space, Select) call `tapCallback`; without one the card is inert and keeps the
// arrow cursor. Focused: a 2.5-pixel accent border and a scale of 1.045. Focused or hovered: a
// soft accent glow. The border is always there (transparent when idle) so the layout never moves.
// Screens that move focus themselves give the card focus like any item (`forceActiveFocus()`).
Control {
    id: card

    property var tapCallback: null
    // Where a tap opens the item's details, a remote's Info key does the same.
    property bool infoActivates: false
    property real radius: 12
    property bool autofocus: false
    property color color: AppTheme.surface
    // Clip the content to the rounded corners. That takes an offscreen layer per card: the cards
    // of long grids round what reaches their corners themselves (RoundedImage) and turn it off.
    property bool clipContent: true
    default property alias content: body.data

    readonly property bool hasCallback: typeof tapCallback === "function"
    readonly property bool focusShown: activeFocus
    readonly property bool glowShown: focusShown || hovered
    readonly property real borderWidth: 2.5
    readonly property int animationMs: 140

    // Calls the tap callback; false when there is none.
    function activate() {
        if (!hasCallback)
            return false
        tapCallback()
        return true
    }

    function isActivateKey(key) {
        return ActivateKeys.isActivateKey(key)
    }

    // Keys and screens move focus; a mouse click activates without taking focus, so the focus
    // highlight stays a sign of keyboard or remote navigation.
    focusPolicy: Qt.TabFocus
    activeFocusOnTab: true
    hoverEnabled: true
    padding: 0
    z: focusShown ? 2 : (hovered ? 1 : 0)
    scale: focusShown ? 1.045 : 1.0

    Behavior on scale { NumberAnimation { duration: card.animationMs; easing.type: Easing.OutCubic } }

    Component.onCompleted: {
        if (autofocus)
            forceActiveFocus()
    }

    Keys.onPressed: (event) => {
        if (!card.hasCallback || !(card.isActivateKey(event.key) || (card.infoActivates && event.key === Qt.Key_Info)))
            return
        event.accepted = true
        if (!event.isAutoRepeat)
            card.activate()
    }

    // Made the first time the card glows and kept: most cards of a long grid never do, and a
    // glow costs more to make than the rest of a card.
    property bool _glowMade: false
    onGlowShownChanged: if (glowShown) _glowMade = true

    background: Item {
        Loader {
            anchors.fill: parent
            anchors.margins: -1 // spread 1
            active: card._glowMade || card.glowShown
            sourceComponent: Effects.RectangularGlow {
                objectName: "focusGlow"
                glowRadius: 16
                spread: 0
                cornerRadius: card.radius + glowRadius
                color: Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.35)
                // Fades in from nothing when it is made.
                opacity: 0
                visible: opacity > 0
                Component.onCompleted: opacity = Qt.binding(() => card.glowShown ? 1 : 0)

                Behavior on opacity { NumberAnimation { duration: card.animationMs } }
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: card.radius
            color: card.color
        }
    }

    contentItem: Item {
        id: body

        // Square cards need no more than a plain clip.
        clip: card.clipContent && card.radius <= 0

        // Not switched with the size: a delegate's card goes through zero size as a view lays it
        // out and tears it down, and each switch made and dropped the mask, whose size bindings
        // Qt then never freed.
        layer.enabled: card.clipContent && card.radius > 0
        layer.smooth: true
        // Rendered a little larger so the content stays sharp while the card is enlarged.
        layer.textureSize: Qt.size(Math.ceil(width * 1.05 * Math.max(1, Screen.devicePixelRatio)),
                                   Math.ceil(height * 1.05 * Math.max(1, Screen.devicePixelRatio)))
        // The corners cut by the shader that rounds posters: no second render target for a mask.
        layer.effect: ShaderEffect {
            property size size: Qt.size(width, height)
            property vector4d radii: Qt.vector4d(card.radius, card.radius, card.radius, card.radius)
            property size sourceScale: Qt.size(1, 1)
            property point sourceOffset: Qt.point(0, 0)
            fragmentShader: "shaders/rounded_image.frag.qsb"
        }
    }

    // The focus border, drawn over the content.
    Rectangle {
        id: border
        objectName: "focusBorder"
        anchors.fill: parent
        radius: card.radius
        color: "transparent"
        border.width: card.borderWidth
        border.color: card.focusShown ? AppTheme.accent
                                      : Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0)
        z: 10

        Behavior on border.color { ColorAnimation { duration: card.animationMs } }
    }

    TapHandler {
        enabled: card.hasCallback && card.enabled
        onTapped: card.activate()
    }

    HoverHandler {
        cursorShape: card.hasCallback && card.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
