import QtQuick

// An image with rounded corners, drawn by one shader straight from the image's texture. An
// offscreen layer with a mask does the same at the price of a render target per image, which
// in a grid of posters cost more than everything else on screen. Scales as Image does with
// Stretch, PreserveAspectFit or PreserveAspectCrop, centred; the corners round the part drawn.
//   RoundedImage {
//       source: url; fillMode: Image.PreserveAspectCrop
//       topLeftRadius: 12; topRightRadius: 12
//   }
Item {
    id: rounded

    property alias source: image.source
    property alias sourceSize: image.sourceSize
    property alias fillMode: image.fillMode
    property alias asynchronous: image.asynchronous
    property alias cache: image.cache
    property alias smooth: image.smooth
    readonly property alias status: image.status
    readonly property alias paintedWidth: image.paintedWidth
    readonly property alias paintedHeight: image.paintedHeight

    property real topLeftRadius: 0
    property real topRightRadius: 0
    property real bottomRightRadius: 0
    property real bottomLeftRadius: 0

    // Loads and decodes; never drawn itself, the shader draws its texture.
    Image {
        id: image
        anchors.fill: parent
        visible: false
    }

    ShaderEffect {
        id: effect

        // The part of the item the image covers: all of it when cropped or stretched.
        readonly property real shownWidth: Math.min(rounded.width, image.paintedWidth)
        readonly property real shownHeight: Math.min(rounded.height, image.paintedHeight)

        property var source: image
        property size size: Qt.size(width, height)
        property vector4d radii: Qt.vector4d(rounded.topLeftRadius, rounded.topRightRadius,
                                             rounded.bottomRightRadius, rounded.bottomLeftRadius)
        property size sourceScale: Qt.size(image.paintedWidth > 0 ? shownWidth / image.paintedWidth : 1,
                                           image.paintedHeight > 0 ? shownHeight / image.paintedHeight : 1)
        property point sourceOffset: Qt.point((1 - sourceScale.width) / 2, (1 - sourceScale.height) / 2)

        x: (rounded.width - shownWidth) / 2
        y: (rounded.height - shownHeight) / 2
        width: shownWidth
        height: shownHeight
        visible: image.status === Image.Ready && shownWidth > 0 && shownHeight > 0
        fragmentShader: "shaders/rounded_image.frag.qsb"
    }
}
