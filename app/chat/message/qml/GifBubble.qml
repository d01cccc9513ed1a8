import QtQuick
import Tarn.Design

// A GIF or sticker of a message, in the box its map gives. With reduced motion a GIF that has
// a still frame shows it under a dimmed layer and a play badge; played, the animation shows
// while the row stays. A picture that cannot be shown leaves the box with an "unavailable" line.
Item {
    id: gif
    // {key, playKey, width, height, sticker, source, still, unavailable, loading, labelKey, title}
    property var view: ({})
    property bool playing: false
    readonly property bool sticker: gif.view.sticker === true
    readonly property bool showStill: TarnTheme.reduceMotion && !gif.playing && (gif.view.still || "") !== ""
    readonly property string shown: gif.showStill ? gif.view.still : (gif.view.source || "")
    readonly property bool failed: gif.view.unavailable === true || picture.status === Image.Error
                                   || animated.status === Image.Error
    // A provider's GIF animates; a server sticker is one picture.
    readonly property bool animated: gif.view.animated === true
    objectName: gif.view.key || ""
    implicitWidth: gif.view.width || 0
    implicitHeight: gif.view.height || 0
    Accessible.role: Accessible.Graphic
    Accessible.name: Texts.t(gif.view.labelKey || "app.msg3g.semantics_gif", { title: gif.view.title || "" })

    Rectangle {
        anchors.fill: parent
        radius: gif.sticker ? 0 : 12
        clip: !gif.sticker
        color: gif.sticker && !gif.failed ? "transparent" : TarnTokens.surface
        // Both arrive as bytes through the app's HTTP client, as data URLs.
        Image {
            id: picture
            anchors.fill: parent
            visible: !gif.failed && !gif.animated
            fillMode: gif.sticker ? Image.PreserveAspectFit : Image.PreserveAspectCrop
            asynchronous: true
            source: !gif.animated ? gif.shown : ""
        }
        AnimatedImage {
            id: animated
            objectName: (gif.view.key || "") + "-picture"
            anchors.fill: parent
            visible: !gif.failed && gif.animated
            fillMode: gif.sticker ? Image.PreserveAspectFit : Image.PreserveAspectCrop
            playing: !gif.showStill
            source: gif.animated ? gif.shown : ""
        }
        Column {
            objectName: (gif.view.key || "") + "-unavailable"
            visible: gif.failed
            anchors.centerIn: parent
            spacing: 4
            TarnIcon { anchors.horizontalCenter: parent.horizontalCenter; code: TarnIcons.error; size: 22; color: TarnTokens.textTertiary }
            TarnLabel {
                anchors.horizontalCenter: parent.horizontalCenter
                textStyle: "caption"
                color: TarnTokens.textSecondary
                text: Texts.t("app.msg3g.unavailable")
            }
        }
        Rectangle {
            anchors.fill: parent
            visible: opacity > 0
            color: "black"
            opacity: gif.showStill && !gif.failed ? 0.45 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
        }
    }
    TarnButton {
        objectName: gif.view.playKey || ""
        visible: gif.showStill && !gif.failed
        anchors.centerIn: parent
        size: "small"
        label: Texts.t("app.msg3g.label")
        Accessible.name: Texts.t("app.msg3g.play")
        onClicked: gif.playing = true
    }
}
