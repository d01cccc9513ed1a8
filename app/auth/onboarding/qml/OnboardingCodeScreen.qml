import QtQuick
import Tarn.Auth
import Tarn.Design
import Tarn.Registry

// Route "/onboarding/code": the server and the onboarding code (or a pasted link), and the
// button that signs in with them. The state is the page's own view-model; this file only
// shows it. Return in the server field goes on to the code; Return in the code submits.
SimplePage {
    id: page
    objectName: "onboarding-code-screen"
    property var route
    title: Texts.t("app.onboarding.code.title")

    OnboardingCodeState { id: state }
    Component.onCompleted: {
        state.initOnboardingCodeFields()
        afterFirstFrame.restart()
    }
    Timer {
        id: afterFirstFrame
        interval: 0
        onTriggered: {
            state.firstFrame()
            if (page.visible) code.input.forceActiveFocus()
        }
    }

    TarnLabel {
        width: parent.width
        text: Texts.t("app.onboarding.code.lead")
        maximumLineCount: 4
    }
    TarnNotice {
        objectName: "onboarding-code-failed"
        visible: state.failureKey !== ""
        width: parent.width
        tone: "danger"
        message: state.failureKey !== "" ? Texts.t(state.failureKey) : ""
    }
    TarnTextField {
        id: server
        width: parent.width
        inputKey: "onboarding-server"
        label: Texts.t("app.auth.server")
        hint: Texts.t("app.auth.server_hint")
        help: state.linkTyped ? Texts.t("app.onboarding.code.link_server") : ""
        enabled: !state.linkTyped && !state.busy
        text: state.server
        error: state.serverErrorKey !== "" ? Texts.t(state.serverErrorKey) : ""
        onEdited: (value) => state.server = value
        onSubmitted: code.input.forceActiveFocus()
        Connections {
            target: server.input
            function onActiveFocusChanged() { if (!server.input.activeFocus) state.serverFocusLost() }
        }
    }
    TarnTextField {
        id: code
        width: parent.width
        inputKey: "onboarding-code"
        label: Texts.t("app.onboarding.code.field")
        hint: Texts.t("app.onboarding.code.hint")
        enabled: !state.busy
        text: state.code
        onEdited: (value) => state.code = value
        onSubmitted: state.submit()
    }
    TarnButton {
        objectName: "onboarding-code-submit"
        expand: true
        label: Texts.t(state.busy ? "app.auth.signing_in" : "app.onboarding.code.button")
        loading: state.busy
        enabled: state.canSubmit
        onClicked: state.submit()
    }
    TarnButton {
        objectName: "onboarding-code-scan"
        anchors.horizontalCenter: parent.horizontalCenter
        variant: "ghost"
        size: "small"
        label: Texts.t("app.auth.scan_code")
        enabled: !state.busy
        onClicked: ShellServices.push("/onboarding/scan")
    }
}
