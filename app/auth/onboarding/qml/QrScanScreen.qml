import QtQuick
import Tarn.Auth
import Tarn.Design
import Tarn.Shell

// Route "/onboarding/scan": reads an onboarding QR code from a picture. There is no camera
// scanner in this build, so the page says so and takes an image file instead: chosen in the
// file picker, its path typed or pasted in the field, or the file dropped anywhere on the page. The state is the page's
// view-model; this file only shows it.
SimplePage {
    id: page
    objectName: "qr-scan-screen"
    property var route
    title: Texts.t("app.onboarding.scan.title")

    QrScanViewModel { id: state }
    Component.onCompleted: {
        state.start()
        afterFirstFrame.restart()
    }
    Timer {
        id: afterFirstFrame
        interval: 0
        onTriggered: {
            state.firstFrame()
            if (page.visible) file.input.forceActiveFocus()
        }
    }

    DropArea {
        parent: page
        anchors.fill: parent
        onDropped: (drop) => { if (drop.hasUrls) state.scanDropped(drop.urls[0]) }
    }

    TarnNotice {
        objectName: "scan-camera"
        visible: !state.cameraAvailable
        width: parent.width
        tone: "info"
        message: Texts.t(state.cameraTextKey)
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
        enabled: !state.busy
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
            function onPicked(file) { state.scanDropped(file) }
        }
    }
    TarnTextField {
        id: file
        width: parent.width
        inputKey: "scan-file"
        label: Texts.t("app.onboarding.scan.file")
        hint: Texts.t("app.onboarding.scan.file_hint")
        enabled: !state.busy
        text: state.path
        onEdited: (value) => state.path = value
        onSubmitted: state.scanFile()
    }
    TarnButton {
        objectName: "scan-read"
        expand: true
        label: Texts.t(state.busy ? "app.auth.signing_in" : "app.onboarding.scan.read")
        loading: state.busy
        enabled: state.canScan
        onClicked: state.scanFile()
    }
    ScanProblemView {
        visible: state.problemKey !== ""
        width: parent.width
        textKey: state.problemKey
        rev: page.rev
    }
    TarnButton {
        objectName: "scan-use-code"
        visible: state.problemKey === ""
        anchors.horizontalCenter: parent.horizontalCenter
        variant: "ghost"
        size: "small"
        label: Texts.t("app.onboarding.scan.use_code")
        enabled: !state.busy
        onClicked: Shell.push("/onboarding/code")
    }
}
