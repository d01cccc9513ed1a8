import QtQuick
import Tarn.Design
import Tarn.Platform

// Route "/forgot-password": the password reset, one step at a time (ask for the e-mail, then
// the mailed code and the new password; or the note that a link was mailed, that only an
// administrator can help, or that single sign-on is the way). Its state is a new object for
// every visit, seeded from the sign-in form; leaving the page ends it, which wipes what was
// typed.
// Esc and the back button go back to sign-in.
SimplePage {
    id: page
    objectName: "forgot-screen"
    property var route
    readonly property var form: stateHost.state
    title: Texts.t("app.forgot.title")

    // Each step starts with the keyboard on its first control.
    function focusStep() {
        if (!page.visible) return
        if (page.form.step === "ask") (page.form.ssoRequired ? ssoButton : email.input).forceActiveFocus()
        else if (page.form.step === "code") code.input.forceActiveFocus()
        else back.forceActiveFocus()
    }
    ScreenStateHost { id: stateHost; screen: "ForgotPasswordScreen" }
    Timer { id: focusLater; interval: 0; onTriggered: page.focusStep() }
    Component.onCompleted: focusLater.restart()
    Connections {
        target: page.form
        function onStepChanged() { focusLater.restart() }
        function onLeaveRequested() { page.back() }
    }

    TarnNotice {
        objectName: "forgot-error"
        visible: page.form.errorKey !== ""
        width: parent.width
        tone: "danger"
        message: page.form.errorKey !== "" ? Texts.t(page.form.errorKey) : ""
    }

    // Ask: the e-mail the code goes to.
    Column {
        objectName: "forgot-step-ask"
        visible: page.form.step === "ask"
        width: parent.width
        spacing: 16
        TarnLabel {
            width: parent.width
            text: Texts.t("app.forgot.lead")
            maximumLineCount: 4
        }
        TarnTextField {
            id: email
            width: parent.width
            inputKey: "forgot-email"
            label: Texts.t("app.forgot.login")
            text: page.form.email
            enabled: !page.form.ssoRequired
            onEdited: (value) => page.form.email = value
            onSubmitted: if (page.form.canSend) page.form.send()
        }
        TarnNotice {
            objectName: "forgot-sso-required"
            visible: page.form.ssoRequired
            width: parent.width
            tone: "info"
            message: Texts.t("app.forgot.sso_required")
        }
        TarnButton {
            id: ssoButton
            objectName: "forgot-sso"
            visible: page.form.ssoRequired
            expand: true
            label: Texts.t("app.auth.sso")
            onClicked: page.form.startSso()
        }
        TarnButton {
            objectName: "forgot-send"
            visible: !page.form.ssoRequired
            expand: true
            label: Texts.t("app.forgot.send")
            loading: page.form.busy
            enabled: page.form.canSend
            onClicked: page.form.send()
        }
    }

    // Code: the mailed code and the new password, twice.
    Column {
        objectName: "forgot-step-code"
        visible: page.form.step === "code"
        width: parent.width
        spacing: 16
        TarnLabel {
            objectName: "forgot-code-hint"
            width: parent.width
            text: Texts.t("app.forgot.code_hint", { "length": page.form.codeLength, "minutes": page.form.expiryMinutes })
            maximumLineCount: 4
        }
        TarnTextField {
            id: code
            width: parent.width
            inputKey: "forgot-code"
            label: Texts.t("app.forgot.code")
            tabularFigures: true
            maxLength: page.form.codeLength
            text: page.form.code
            onEdited: (value) => page.form.code = value
            onSubmitted: newPassword.input.forceActiveFocus()
        }
        TarnTextField {
            id: newPassword
            width: parent.width
            inputKey: "forgot-new-password"
            label: Texts.t("app.forgot.new_password")
            obscure: true
            text: page.form.newPassword
            onEdited: (value) => page.form.newPassword = value
            onSubmitted: repeat.input.forceActiveFocus()
        }
        TarnTextField {
            id: repeat
            width: parent.width
            inputKey: "forgot-repeat-password"
            label: Texts.t("app.forgot.repeat_password")
            obscure: true
            text: page.form.repeatPassword
            error: page.form.mismatchKey !== "" ? Texts.t(page.form.mismatchKey) : ""
            onEdited: (value) => page.form.repeatPassword = value
            onSubmitted: if (page.form.canConfirm) page.form.confirm()
        }
        TarnButton {
            objectName: "forgot-set-password"
            expand: true
            label: Texts.t("app.forgot.set_password")
            loading: page.form.busy
            enabled: page.form.canConfirm
            onClicked: page.form.confirm()
        }
        TarnButton {
            objectName: "forgot-start-again"
            anchors.horizontalCenter: parent.horizontalCenter
            variant: "ghost"
            size: "small"
            label: Texts.t("app.forgot.start_again")
            enabled: !page.form.busy
            onClicked: page.form.restart()
        }
    }

    TarnNotice {
        objectName: "forgot-step-message"
        visible: page.form.step === "sent" || page.form.step === "admin" || page.form.step === "done"
        width: parent.width
        tone: page.form.step === "done" ? "success" : "info"
        message: visible ? Texts.t("app.forgot." + page.form.step) : ""
    }
    TarnButton {
        id: back
        objectName: "forgot-back"
        expand: true
        variant: page.form.step === "done" ? "primary" : "secondary"
        label: Texts.t("app.forgot.back")
        onClicked: page.back()
    }
}
