import QtQuick
import Tarn.Design

// One call's video: the remote picture large (or the own one, when asked and it has frames)
// and the other in the movable corner tile, shown only while it has frames.
Item {
    id: call
    property var localStream: null
    property var remoteStream: null
    property bool localHasVideo: false
    property bool selfViewMain: false
    property bool mirrorSelf: false
    property Component placeholder: null
    property size pipSize: Qt.size(96, 128)
    property string pipCorner: "bottomRight"
    property var pipInsets: ({ "left": 0, "top": 48, "right": 0, "bottom": 0 })
    property string pipLabel: ""
    signal pipCornerMoved(string corner)
    readonly property bool swap: selfViewMain && localHasVideo
    VideoView {
        id: large
        objectName: "video-call-large"
        anchors.fill: parent
        stream: call.swap ? call.localStream : call.remoteStream
        fit: "contain"
        placeholder: call.placeholder
    }
    // A corner chosen elsewhere (the other view of the call) moves the tile too.
    onPipCornerChanged: pip.currentCorner = pipCorner
    PipTile {
        id: pip
        anchors.fill: parent
        visible: small.hasVideo
        tileSize: call.pipSize
        initialCorner: call.pipCorner
        insets: call.pipInsets
        onCornerChanged: (corner) => call.pipCornerMoved(corner)
        LocalVideoTile {
            width: call.pipSize.width
            height: call.pipSize.height
            label: call.pipLabel
            VideoView {
                id: small
                anchors.fill: parent
                stream: call.swap ? call.remoteStream : call.localStream
                fit: "cover"
                mirror: call.mirrorSelf && !call.swap
            }
        }
    }
}
