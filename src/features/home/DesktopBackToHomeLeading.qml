import Telvora
import QtQuick

// The leading button of the sections shown without the sidebar (Search, Favorites, Settings):
// back to Home. A remote control has its own back key, so the television layout has none.
AppIconButton {
    objectName: "backToHome"
    visible: !App.isTv
    width: visible ? implicitWidth : 0
    diameter: 44
    iconName: "arrowBack"
    toolTipText: "Back to Home"
    onClicked: Router.go("/home")
}
