import QtQuick
import Tarn.Core
import Tarn.Design

// A person's avatar by user id, or by a number or SIP address the directory knows: the profile
// photo when there is one (a picture of the screen's own wins), else the initials.
Item {
    id: avatar
    property string name: ""
    property string userId: ""
    property string address: ""
    property string picture: ""
    property real size: 40
    property string presence: ""
    readonly property bool hasImage: face.hasImage
    width: face.width
    height: face.height
    PersonAvatarState {
        id: photo
        userId: avatar.userId
        address: avatar.address
        picture: avatar.picture
    }
    TarnAvatar {
        id: face
        name: avatar.name
        size: avatar.size
        presence: avatar.presence
        image: photo.image
    }
}
