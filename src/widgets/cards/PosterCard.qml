import Telvora
import QtQuick

// A poster with its title below (at most two lines). A rating above 0 shows as a badge with one
// decimal; a progress above 0 shows as a bar along the bottom edge of the poster.
FocusableCard {
    id: card

    property string title: ""
    property string imageUrl: ""
    // A number, or undefined when the item has none.
    property var rating: undefined
    // 0..1; 0 means none. Values above 1 show a full bar.
    property real progress: 0
    property string placeholderIcon: "movies"

    readonly property bool showsRating: typeof rating === "number" && isFinite(rating) && rating > 0
    readonly property string ratingText: showsRating ? rating.toFixed(1) : ""
    readonly property bool showsProgress: progress > 0
    readonly property real progressFraction: Math.max(0, Math.min(1, progress))
    readonly property bool hasImage: imageUrl.length > 0
    readonly property bool imageLoading: hasImage && poster.status === Image.Loading
    readonly property bool showsPlaceholder: !hasImage || poster.status === Image.Error
                                             || (poster.status === Image.Null && hasImage)

    radius: 12
    autofocus: false
    // The poster rounds its own top corners, which is all the card's rounding cuts: no offscreen
    // layer per card.
    clipContent: false

    Item {
        id: posterArea
        objectName: "posterArea"
        width: parent.width
        height: Math.max(0, parent.height - titleText.height)

        RoundedImage {
            id: poster
            anchors.fill: parent
            source: card.imageUrl
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            sourceSize.width: Math.ceil(width * Math.max(1, Screen.devicePixelRatio))
            smooth: true
            topLeftRadius: card.radius
            topRightRadius: card.radius
        }

        // Made only while the poster loads.
        Loader {
            objectName: "posterShimmer"
            anchors.fill: parent
            visible: card.imageLoading
            active: visible
            sourceComponent: TopRoundedShimmer { radius: card.radius }
        }

        AppIcon {
            objectName: "posterPlaceholder"
            anchors.centerIn: parent
            // Drawn only when shown.
            name: card.showsPlaceholder ? card.placeholderIcon : ""
            size: 32
            color: AppTheme.mutedText
            visible: card.showsPlaceholder
        }

        RatingBadge {
            objectName: "ratingBadge"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 8
            shown: card.showsRating
            text: card.ratingText
        }

        ProgressStrip {
            objectName: "progressStrip"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            visible: card.showsProgress
            fraction: card.progressFraction
        }
    }

    Text {
        id: titleText
        objectName: "posterTitle"
        anchors.bottom: parent.bottom
        width: parent.width
        leftPadding: 10
        rightPadding: 10
        topPadding: 8
        bottomPadding: 10
        text: card.title
        font: AppTextStyles.titleSmall
        color: AppTheme.text
        maximumLineCount: 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
    }

    component RatingBadge: Rectangle {
        id: badge

        property alias text: label.text
        property bool shown: false

        visible: shown
        width: row.implicitWidth + 12
        height: row.implicitHeight + 6
        radius: 6
        color: Qt.rgba(0, 0, 0, 0.7)

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 3

            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: badge.shown ? "star" : ""
                size: 12
                color: AppTheme.warning
            }

            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                font.family: AppTextStyles.family
                font.weight: 700
                font.pixelSize: 12
                color: "#FFFFFF"
            }
        }
    }

    component ProgressStrip: Item {
        property real fraction: 0

        height: 28

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0) }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.75) }
            }
        }

        Rectangle {
            objectName: "progressTrack"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 4
            color: Qt.rgba(1, 1, 1, 0.22)

            Rectangle {
                objectName: "progressBar"
                width: parent.width * parent.parent.fraction
                height: parent.height
                color: AppTheme.accent
            }
        }
    }
}
