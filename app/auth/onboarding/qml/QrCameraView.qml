import QtQuick
import Tarn.Auth
import Tarn.Design
import Tarn.Platform

// The camera's live picture with the scan frame over it; runs while `active`. `detected` comes once
// with the first code's text, `failed` with "denied" or "unavailable" (an empty area stays).
Item {
    id: view
    objectName: "qr-camera-view"
    signal detected(string text)
    signal failed(string problem)
    // Off: every new code is handed on and the camera stays on.
    property bool single: true
    // On: the barcodes of device labels are read too, and every new code of a frame is handed on.
    property bool labels: false
    readonly property QrCameraScanner scanner: QrCameraScanner {
        single: view.single
        labels: view.labels
        onDetected: (text) => view.detected(text)
        onFailed: (problem) => view.failed(problem)
    }
    property bool active: true
    onActiveChanged: active ? scanner.start() : scanner.stop()
    Component.onCompleted: if (active) scanner.start()
    Component.onDestruction: scanner.stop()
    clip: true
    Rectangle { anchors.fill: parent; color: "black" }
    VideoRenderer {
        objectName: "qr-camera-preview"
        anchors.fill: parent
        visible: view.scanner.running
        cover: true
        source: view.scanner.preview
    }
    ScanFramePainter {
        visible: view.scanner.running
        anchors.centerIn: parent
        width: Math.min(parent.width, parent.height) * 0.7
        height: width
    }
}
