import Telvora
import QtQuick

// One of our line icons (see AppIcons) at `size` pixels in `color`; section icons can show their
// filled look, with the marks inside drawn in `cutColor`.
Image {
    id: icon

    property string name: ""
    property real size: 24
    property color color: AppTheme.text
    property real strokeWidth: 1.8
    property bool filled: false
    property color cutColor: AppTheme.background

    width: size
    height: size
    sourceSize: Qt.size(Math.ceil(size * Math.max(1, Screen.devicePixelRatio)), Math.ceil(size * Math.max(1, Screen.devicePixelRatio)))
    source: AppIcons.url(name, color, strokeWidth, filled, cutColor)
    fillMode: Image.PreserveAspectFit
    smooth: true
    asynchronous: false
    cache: true
}
