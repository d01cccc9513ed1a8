import QtQuick
import Tarn.Design
import Tarn.Shell

// The lock screen over the whole window: the account's password (and its authentication code
// when the server asks for one) unlocks. It takes the pointer and the keyboard from everything
// below; Esc does nothing. A new lock screen puts the focus on the password field; the fields
// are emptied after every attempt.
FocusScope {
    id: screen
    objectName: "app-lock-screen"
    property string password: ""
    property string code: ""
    readonly property bool canSubmit: !AppLock.busy && password !== "" && (!AppLock.codeNeeded || code.trim() !== "")

    function submit() {
        if (!screen.canSubmit) return
        const p = screen.password, c = screen.code
        screen.password = ""
        screen.code = ""
        passwordField.text = ""
        codeField.text = ""
        AppLock.unlock(p, c)
    }
    function prompt() {
        if (AppLock.codeNeeded && screen.password !== "") codeField.input.forceActiveFocus()
        else passwordField.input.forceActiveFocus()
    }

    focus: true
    Timer { id: promptLater; interval: 0; onTriggered: screen.prompt() }
    Component.onCompleted: promptLater.restart()
    Connections {
        target: AppLock
        function onBusyChanged() { if (!AppLock.busy) promptLater.restart() }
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
            text: Texts.t("app.app_lock.reason", { "product": Shell.productName })
            textStyle: "title"
            wrapMode: Text.Wrap
        }
        TarnLabel {
            objectName: "app-lock-account"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Texts.t("app.app_lock.password_prompt", { "login": AppLock.loginName })
            wrapMode: Text.Wrap
            color: TarnTokens.textSecondary
        }
        TarnTextField {
            id: passwordField
            width: parent.width
            inputKey: "app-lock-password"
            label: Texts.t("app.auth.password")
            obscure: true
            enabled: !AppLock.busy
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
            loading: AppLock.busy
            enabled: screen.canSubmit
            onClicked: screen.submit()
        }
        TarnButton {
            objectName: "app-lock-sign-out"
            anchors.horizontalCenter: parent.horizontalCenter
            variant: "ghost"
            size: "small"
            label: Texts.t("app.auth.sign_out")
            enabled: !AppLock.busy
            onClicked: Shell.signOut()
        }
    }
}
