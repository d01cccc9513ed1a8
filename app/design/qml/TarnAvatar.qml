import QtQuick
import Tarn.Design

// A person as a picture, initials on a colour picked from the name, or a person icon, with an
// optional presence ring around it.
Item {
    id: avatar
    property string name: ""
    property url image: ""
    property real size: 40
    property string presence: ""
    readonly property bool hasImage: String(image) !== ""
    readonly property avatarLook look: TarnRules.avatar(TarnTheme.state, name, size, presence, hasImage)
    width: look.outerSize
    height: look.outerSize
    Accessible.role: Accessible.Graphic
    Accessible.name: look.accessibleName

    Rectangle {
        id: circle
        objectName: "tarn-avatar-circle"
        x: avatar.look.inset
        y: avatar.look.inset
        width: avatar.size
        height: avatar.size
        radius: width / 2
        color: avatar.look.background
        clip: true
        TarnIcon {
            visible: avatar.look.personIcon
            anchors.centerIn: parent
            code: TarnIcons.person
            size: avatar.size / 2
            color: TarnTokens.textSecondary
        }
        TarnLabel {
            objectName: "tarn-avatar-initials"
            visible: !avatar.hasImage && !avatar.look.personIcon
            anchors.centerIn: parent
            text: avatar.look.initials
            textStyle: "label"
            fontSize: avatar.look.fontSize
            scaled: false
            lineHeightFactor: 1.0
            color: TarnTokens.textPrimary
        }
        // The picture painted cut to the circle (a clipping Rectangle cuts to its bounds only,
        // which left the photo's corners showing); the unshown Image gives its size.
        Image {
            id: picture
            visible: false
            source: avatar.image
            asynchronous: true
            onStatusChanged: photo.requestPaint()
        }
        Canvas {
            id: photo
            objectName: "tarn-avatar-photo"
            visible: avatar.hasImage
            anchors.fill: parent
            property url loaded: ""
            function follow() {
                if (String(photo.loaded) !== "")
                    photo.unloadImage(photo.loaded)
                photo.loaded = avatar.image
                if (String(photo.loaded) !== "")
                    photo.loadImage(photo.loaded)
                photo.requestPaint()
            }
            Component.onCompleted: photo.follow()
            Connections {
                target: avatar
                function onImageChanged() { photo.follow() }
            }
            onImageLoaded: photo.requestPaint()
            onWidthChanged: photo.requestPaint()
            onVisibleChanged: photo.requestPaint()
            onPaint: {
                const ctx = photo.getContext("2d")
                ctx.reset()
                const w = picture.implicitWidth, h = picture.implicitHeight
                if (picture.status !== Image.Ready || w <= 0 || h <= 0 || !photo.isImageLoaded(photo.loaded))
                    return
                // The centre square of the picture, filling the circle.
                const side = Math.min(w, h)
                ctx.beginPath()
                ctx.arc(photo.width / 2, photo.height / 2, photo.width / 2, 0, 2 * Math.PI)
                ctx.closePath()
                ctx.clip()
                ctx.drawImage(photo.loaded, (w - side) / 2, (h - side) / 2, side, side, 0, 0, photo.width, photo.height)
            }
        }
    }
    PresenceRingPainter {
        objectName: "tarn-avatar-presence"
        visible: avatar.presence !== ""
        anchors.fill: parent
        colour: avatar.look.ringColour
        strokeWidth: avatar.look.ringWidth
        presence: avatar.presence !== "" ? avatar.presence : "available"
        outlineColour: TarnTokens.surface
    }
}
