import QtQuick
import Tarn.Platform

// One video stream: the renderer once it shows frames, else the placeholder. Reports when it
// starts or stops showing video, after the frame that changed it.
Item {
    id: view
    property var stream: null
    property Component placeholder: null
    property bool mirror: false
    property string fit: "contain"
    readonly property bool hasVideo: stream !== null && renderer.frameSize.width >= 1 && renderer.frameSize.height >= 1
    property bool lastHasVideo: false
    signal videoChanged(bool hasVideo)
    onHasVideoChanged: {
        const now = hasVideo
        lastHasVideo = now
        Qt.callLater(() => { if (view.lastHasVideo === now) view.videoChanged(now) })
    }
    VideoRenderer {
        id: renderer
        objectName: "video-renderer"
        anchors.fill: parent
        source: view.stream
        mirrored: view.mirror
        cover: view.fit === "cover"
        visible: view.hasVideo
    }
    // A repeater rather than a loader: it also makes the placeholders of files whose
    // components are bound to their creation context.
    Item {
        id: placeholderArea
        anchors.fill: parent
        Repeater {
            model: !view.hasVideo && view.placeholder !== null ? 1 : 0
            delegate: view.placeholder
            onItemAdded: (index, item) => item.anchors.fill = placeholderArea
        }
    }
}
