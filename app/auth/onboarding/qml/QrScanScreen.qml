import QtQuick
import Tarn.Auth
import Tarn.Design
import Tarn.Registry

// Route "/onboarding/scan": reads an onboarding QR code with the computer's camera, once the
// system allows it (the problem view says what it takes otherwise), or from a picture: chosen
// in the file picker, its path typed or pasted in the field, or the file dropped anywhere on the
// page; without a camera the page says so. The state is the page's view-model; this file only
// shows it.
SimplePage {
    id: page
    objectName: "qr-scan-screen"
    property var route
    title: Texts.t("app.onboarding.scan.title")

    QrScanState { id: scan }
    Component.onCompleted: {
        scan.start()
        afterFirstFrame.restart()
    }
    Timer {
        id: afterFirstFrame
        interval: 0
        onTriggered: {
            scan.firstFrame()
            if (page.visible) file.input.forceActiveFocus()
        }
    }

    DropArea {
        parent: page
        anchors.fill: parent
        onDropped: (drop) => { if (drop.hasUrls) scan.scanDropped(drop.urls[0]) }
    }

    // The camera runs only while it scans: a refusal, an exchange or leaving the page lets it go.
    Loader {
        objectName: "scan-camera-frame"
        active: scan.cameraActive
        visible: active
        width: parent.width
        height: active ? 240 : 0
        sourceComponent: QrCameraView {
            single: false
            onDetected: (text) => scan.cameraDetected(text)
            onFailed: (problem) => scan.cameraFailed(problem)
        }
    }
    TarnNotice {
        objectName: "scan-camera"
        visible: !scan.cameraAvailable
        width: parent.width
        tone: "info"
        message: Texts.t(scan.cameraTextKey)
    }
    TarnLabel {
        width: parent.width
        text: Texts.t("app.onboarding.scan.lead")
        maximumLineCount: 4
    }
    TarnButton {
        objectName: "scan-choose"
        expand: true
        variant: "secondary"
        label: Texts.t("app.onboarding.scan.choose")
        enabled: !scan.busy
        // A new picker each time: it opens as it is loaded.
        onClicked: {
            picker.active = false
            picker.active = true
        }
    }
    Loader {
        id: picker
        active: false
        source: Qt.resolvedUrl("ScanFilePicker.qml")
        onLoaded: picker.item.rev = Qt.binding(() => page.rev)
        Connections {
            target: picker.item
            function onPicked(file) { scan.scanDropped(file) }
        }
    }
    TarnTextField {
        id: file
        width: parent.width
        inputKey: "scan-file"
        label: Texts.t("app.onboarding.scan.file")
        hint: Texts.t("app.onboarding.scan.file_hint")
        enabled: !scan.busy
        text: scan.path
        onEdited: (value) => scan.path = value
        onSubmitted: scan.scanFile()
    }
    TarnButton {
        objectName: "scan-read"
        expand: true
        label: Texts.t(scan.busy ? "app.auth.signing_in" : "app.onboarding.scan.read")
        loading: scan.busy
        enabled: scan.canScan
        onClicked: scan.scanFile()
    }
    ScanProblemView {
        visible: scan.problemKey !== ""
        width: parent.width
        textKey: scan.problemKey
        action: scan.problemAction
        rev: page.rev
        onAllowCamera: scan.allowCamera()
        onOpenSettings: scan.openSettings()
    }
    TarnButton {
        objectName: "scan-use-code"
        visible: scan.problemKey === ""
        anchors.horizontalCenter: parent.horizontalCenter
        variant: "ghost"
        size: "small"
        label: Texts.t("app.onboarding.scan.use_code")
        enabled: !scan.busy
        onClicked: ShellServices.push("/onboarding/code")
    }
}
