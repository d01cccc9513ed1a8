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
        // which left the photo's corners showing), decoded once at the avatar's size.
        AvatarPhotoPainter {
            objectName: "tarn-avatar-photo"
            visible: avatar.hasImage
            anchors.fill: parent
            source: avatar.image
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
