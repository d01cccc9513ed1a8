import QtQuick
import Tarn.Design
import Tarn.Shell

// The lock screen over the whole window. Where the computer offers its own unlock, the screen
// asks it once by itself after its first frame, and again on "Unlock"; the computer's questions
// (its password, say) are shown and answered here. Elsewhere the account's password (and its
// authentication code when the server asks for one) unlocks. It takes the pointer and the
// keyboard from everything below; Esc does nothing. A new lock screen puts the focus on the
// password field; the fields are emptied after every attempt.
FocusScope {
    id: screen
    objectName: "app-lock-screen"
    property string password: ""
    property string code: ""
    readonly property bool device: AppLock.deviceUnlock
    readonly property string reason: Texts.t("app.app_lock.reason", { "product": Shell.texts.productName })
    // This screen asked the computer by itself already.
    property bool prompted: false
    readonly property bool canSubmit: device
        ? (AppLock.asking ? password !== "" : !AppLock.authenticating)
        : !AppLock.busy && password !== "" && (!AppLock.codeNeeded || code.trim() !== "")

    function promptOnFirstFrame() {
        if (screen.prompted) return
        screen.prompted = true
        AppLock.promptAfterFrame(screen.reason)
    }
    function submit() {
        if (!screen.canSubmit) return
        if (screen.device) {
            const answer = screen.password
            screen.password = ""
            passwordField.text = ""
            if (AppLock.asking) AppLock.answer(answer)
            else AppLock.prompt(screen.reason)
            return
        }
        const p = screen.password, c = screen.code
        screen.password = ""
        screen.code = ""
        passwordField.text = ""
        codeField.text = ""
        AppLock.unlock(p, c)
    }
    function focusField() {
        if (AppLock.codeNeeded && screen.password !== "") codeField.input.forceActiveFocus()
        else passwordField.input.forceActiveFocus()
    }

    focus: true
    Timer { id: promptLater; interval: 0; onTriggered: screen.focusField() }
    Component.onCompleted: {
        promptLater.restart()
        if (screen.device) screen.promptOnFirstFrame()
    }
    Connections {
        target: AppLock
        function onBusyChanged() { if (!AppLock.busy) promptLater.restart() }
        function onDeviceChanged() { if (AppLock.asking) promptLater.restart() }
    }
    // No shortcut of the pages below fires (Esc would go back behind the lock); the keys come
    // here as plain key presses instead.
    Keys.onShortcutOverride: (e) => { e.accepted = true }
    Keys.onEscapePressed: (e) => { e.accepted = true }

    Rectangle { anchors.fill: parent; color: TarnTokens.background }
    // Pointer input ends here.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true; onWheel: (w) => { w.accepted = true } }

    Column {
        id: column
        width: Math.min(400, screen.width - 48)
        x: (screen.width - width) / 2
        y: Math.max(32, (screen.height - implicitHeight) / 2)
        spacing: 16

        BrandLogo { anchors.horizontalCenter: parent.horizontalCenter }
        TarnLabel {
            objectName: "app-lock-title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: screen.reason
            textStyle: "title"
            wrapMode: Text.Wrap
        }
        TarnLabel {
            objectName: "app-lock-account"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: !screen.device ? Texts.t("app.app_lock.password_prompt", { "login": AppLock.loginName })
                : AppLock.deviceMessage !== "" ? AppLock.deviceMessage : Texts.t("app.app_lock.device_prompt")
            wrapMode: Text.Wrap
            color: TarnTokens.textSecondary
        }
        TarnTextField {
            id: passwordField
            width: parent.width
            inputKey: "app-lock-password"
            visible: !screen.device || AppLock.asking
            label: screen.device && AppLock.question !== "" ? AppLock.question : Texts.t("app.auth.password")
            obscure: !screen.device || AppLock.questionSecret
            enabled: screen.device ? AppLock.asking : !AppLock.busy
            text: screen.password
            onEdited: (value) => screen.password = value
            onSubmitted: AppLock.codeNeeded && screen.code === "" ? codeField.input.forceActiveFocus() : screen.submit()
        }
        TarnTextField {
            id: codeField
            visible: AppLock.codeNeeded
            width: parent.width
            inputKey: "app-lock-code"
            label: Texts.t("app.auth.code")
            help: Texts.t("app.auth.error.totp_required")
            tabularFigures: true
            enabled: !AppLock.busy
            text: screen.code
            onEdited: (value) => screen.code = value
            onSubmitted: screen.submit()
        }
        TarnNotice {
            objectName: "app-lock-failure"
            visible: AppLock.failureKey !== ""
            width: parent.width
            tone: "danger"
            message: AppLock.failureKey !== "" ? Texts.t(AppLock.failureKey) : ""
        }
        TarnButton {
            objectName: "app-lock-unlock"
            expand: true
            label: Texts.t("app.app_lock.unlock")
            loading: screen.device ? AppLock.authenticating && !AppLock.asking : AppLock.busy
            enabled: screen.canSubmit
            onClicked: screen.submit()
        }
        TarnButton {
            objectName: "app-lock-cancel"
            visible: screen.device && AppLock.authenticating
            anchors.horizontalCenter: parent.horizontalCenter
            variant: "ghost"
            size: "small"
            label: Texts.t("app.app_lock.cancel")
            onClicked: AppLock.cancelPrompt()
        }
        TarnButton {
            objectName: "app-lock-sign-out"
            anchors.horizontalCenter: parent.horizontalCenter
            variant: "ghost"
            size: "small"
            label: Texts.t("app.auth.sign_out")
            enabled: !AppLock.busy
            onClicked: Shell.accounts.signOut()
        }
    }
}
