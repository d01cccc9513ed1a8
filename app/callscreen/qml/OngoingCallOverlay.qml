pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Callscreen
import Tarn.Core
import Tarn.Design

// The minimised call as a small card in the bottom-right corner above every page: the party's
// video (in a conference the presenter's, the speaker's or the first participant's) or avatar,
// name and call time, a hang-up button, and a badge while the far end's camera prompt waits. A
// tap brings the call screen back.
Item {
    id: overlay
    property var follower: null
    anchors.fill: parent

    Rectangle {
        id: card
        objectName: "call-ongoing-overlay"
        visible: overlay.follower !== null && overlay.follower.overlayShown
        width: 96; height: 144
        radius: 16
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        color: TarnTokens.surfaceElevated
        border.color: TarnTokens.border
        clip: true
        activeFocusOnTab: visible
        Accessible.role: Accessible.Button
        Accessible.name: overlay.follower ? overlay.follower.ongoingText : ""
        Accessible.onPressAction: overlay.follower.restore()
        Keys.onPressed: (e) => { if (TarnFocus.activates(e.key)) { e.accepted = true; overlay.follower.restore() } }
        MouseArea { anchors.fill: parent; onClicked: overlay.follower.restore() }
        readonly property bool video: overlay.follower !== null
                                      && (overlay.follower.overlayRemoteVideo || overlay.follower.overlayLocalVideo)
        // The far end's video fills the card, ours rests in its corner; made while there is any.
        Repeater {
            model: card.visible && card.video ? 1 : 0
            Rectangle {
                id: picture
                objectName: "call-overlay-video-" + overlay.follower.overlayCallId
                width: card.width
                height: card.height
                color: "black"
                CallVideoState {
                    id: cardVideo
                    callId: overlay.follower.overlayCallId
                    areaWidth: picture.width
                    areaHeight: picture.height
                }
                // In a conference one participant's video fills the card (a presenter's uncropped);
                // otherwise the two-party layout below.
                readonly property bool conference: cardVideo.grid.overlayFrames !== null
                VideoView {
                    objectName: "call-overlay-participant"
                    anchors.fill: parent
                    visible: picture.conference
                    stream: cardVideo.grid.overlayFrames
                    fit: cardVideo.grid.overlayPresenting ? "contain" : "cover"
                }
                VideoView {
                    objectName: "call-overlay-remote"
                    anchors.fill: parent
                    visible: !picture.conference && overlay.follower.overlayRemoteVideo
                    stream: !picture.conference && overlay.follower.overlayRemoteVideo ? cardVideo.remote.frames : null
                    fit: "cover"
                }
                VideoView {
                    objectName: "call-overlay-local"
                    width: 36
                    height: 48
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 6
                    visible: !picture.conference && overlay.follower.overlayLocalVideo
                    stream: !picture.conference && overlay.follower.overlayLocalVideo ? cardVideo.preview.frames : null
                    fit: "cover"
                    mirror: cardVideo.preview.mirror
                }
                // How many other participant videos there are, under the hang-up button.
                Rectangle {
                    objectName: "call-overlay-others"
                    visible: cardVideo.grid.overlayOthers !== ""
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    y: 40
                    width: othersText.implicitWidth + 12
                    height: othersText.implicitHeight + 4
                    radius: height / 2
                    color: Qt.rgba(0, 0, 0, 0.55)
                    TarnLabel {
                        id: othersText
                        anchors.centerIn: parent
                        text: cardVideo.grid.overlayOthers
                        textStyle: "labelSmall"
                        fontSize: 11
                        weightOverride: Font.DemiBold
                        color: "white"
                    }
                }
            }
        }
        PersonAvatar {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 28
            size: 48
            visible: !card.video
            objectName: "call-overlay-avatar"
            name: overlay.follower ? overlay.follower.overlayAvatarName : ""
            address: overlay.follower ? overlay.follower.overlayNumber : ""
            picture: overlay.follower ? overlay.follower.overlayPicture : ""
        }
        // Over video the caption strip has a dark backdrop and white text.
        Rectangle {
            visible: card.video
            anchors.fill: caption
            anchors.margins: -8
            color: Qt.rgba(0, 0, 0, 0.55)
        }
        Column {
            id: caption
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 8
            TarnLabel {
                objectName: "call-ongoing-overlay-name"
                width: parent.width
                text: overlay.follower ? overlay.follower.overlayName : ""
                textFormat: Text.PlainText
                color: card.video ? "white" : TarnTokens.textPrimary
                textStyle: "labelSmall"
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 2
                wrapMode: Text.Wrap
            }
            TarnLabel {
                objectName: "call-ongoing-overlay-timer"
                visible: text !== ""
                width: parent.width
                text: overlay.follower ? overlay.follower.overlayTimer : ""
                textStyle: "caption"
                color: card.video ? "white" : TarnTokens.textSecondary
                horizontalAlignment: Text.AlignHCenter
            }
        }
        TarnIcon {
            objectName: "call-ongoing-overlay-video"
            visible: overlay.follower !== null && overlay.follower.overlayVideoBadge !== ""
            x: 8; y: 8
            code: TarnIcons.video
            size: 16
            color: TarnTokens.accent
            Accessible.name: overlay.follower ? overlay.follower.overlayVideoBadge : ""
        }
        Rectangle {
            objectName: "call-ongoing-overlay-hangup"
            width: 28; height: 28; radius: 14
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 6
            color: TarnTokens.danger
            Accessible.role: Accessible.Button
            Accessible.name: overlay.follower ? overlay.follower.hangUpLabel : ""
            Accessible.onPressAction: overlay.follower.hangUpShown()
            TarnIcon { anchors.centerIn: parent; code: 0xE138; size: 16; color: TarnTokens.onDanger }
            MouseArea { anchors.fill: parent; onClicked: overlay.follower.hangUpShown() }
        }
        TarnFocusRing { radius: 16 }
    }
}
