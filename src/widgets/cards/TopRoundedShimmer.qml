import Telvora
import QtQuick

// The loading shimmer of a card's picture area, with its top corners rounded like the card's
// and its bottom edge straight: the box reaches `radius` below the area and the rest is cut.
Item {
    id: area

    property real radius: 12

    clip: true

    ShimmerBox {
        width: area.width
        height: area.height + area.radius
        radius: area.radius
    }
}
