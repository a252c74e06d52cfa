import Telvora
import QtQuick

// The packaged logo: the emblem alone ("mark") or the whole logo ("full"), at a given height.
Image {
    id: logo

    property string variant: "full"
    property real logoHeight: 48

    source: variant === "mark" ? "qrc:/Telvora/assets/branding/logo_mark.png"
                               : "qrc:/Telvora/assets/branding/logo_full.png"
    height: logoHeight
    width: implicitHeight > 0 ? logoHeight * implicitWidth / implicitHeight : logoHeight
    fillMode: Image.PreserveAspectFit
    smooth: true
    mipmap: true
    asynchronous: false
}
