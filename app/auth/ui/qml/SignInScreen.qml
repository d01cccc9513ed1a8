pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Auth
import Tarn.Design
import Tarn.Registry

// Route "/login": server, e-mail and password, and the authentication code when the server
// asks for one; Duo, single sign-on and passkeys; the progress of a sign-in or onboarding link
// (instead of the form) and the banner of a link that failed. The state objects are
// AuthServices.signIn and the link view-model; this file only shows them.
// Banners lie over the logo instead of joining the column, so the fields and buttons stay
// where they are when one comes or goes.
Item {
    id: screen
    objectName: "signin-screen"
    property var route
    implicitWidth: 900
    implicitHeight: 640
    readonly property var state: AuthServices.signIn
    readonly property int rev: ShellServices.textRevision

    Rectangle { anchors.fill: parent; color: TarnTokens.background }

    LinkSignInState { id: links }
    Component.onCompleted: {
        links.start()
        screen.state.passkey.check()
        afterFirstFrame.restart()
    }
    Timer {
        id: afterFirstFrame
        interval: 0
        onTriggered: {
            links.firstFrame()
            // A link question asked at start keeps the focus on its own buttons.
            if (screen.visible && !links.confirmationShown) server.input.forceActiveFocus()
        }
    }

    // The parts below that a first look at the form does not show are made when they show.
    TarnPartSlot {
        active: links.progressShown
        visible: active
        sourceComponent: Component {
            Column {
                objectName: "link-signin-progress"
                width: Math.min(400, screen.width - 48)
                x: (screen.width - width) / 2
                y: Math.max(48, (screen.height - implicitHeight) / 2)
                spacing: 16
                TarnSpinner { visible: !links.confirmationShown; size: 32; anchors.horizontalCenter: parent.horizontalCenter }
                TarnLabel {
                    objectName: "link-signin-title"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: Texts.t(links.confirmationShown ? "app.linksignin.confirm_title" : "app.linksignin.title")
                    textStyle: "title"
                    wrapMode: Text.Wrap
                }
                TarnLabel {
                    objectName: "link-signin-server"
                    visible: links.server !== "" && !links.confirmationShown
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: ShellServices.text("app.onboarding.connecting", screen.rev, { "server": links.server })
                    textStyle: "body"
                    wrapMode: Text.Wrap
                    color: TarnTokens.textSecondary
                }
                LinkSignInQuestion {
                    visible: links.confirmationShown
                    width: parent.width
                    model: links
                    rev: screen.rev
                }
            }
        }
    }

    Flickable {
        id: formScroll
        visible: !links.progressShown
        anchors.fill: parent
        contentHeight: Math.max(height, form.implicitHeight + 96)
        clip: true
        // In a short window the form scrolls: the control Tab reaches is brought into sight,
        // with a little room around it.
        function reveal(target) {
            for (let p = target; p; p = p.parent) {
                if (p !== form) continue
                const top = target.mapToItem(formScroll.contentItem, 0, 0).y - 16
                const bottom = top + target.height + 32
                if (top < formScroll.contentY) formScroll.contentY = Math.max(0, top)
                else if (bottom > formScroll.contentY + formScroll.height)
                    formScroll.contentY = Math.min(bottom - formScroll.height, formScroll.contentHeight - formScroll.height)
                return
            }
        }
        Connections {
            target: screen.Window.window
            function onActiveFocusItemChanged() { formScroll.reveal(screen.Window.window.activeFocusItem) }
        }
        Column {
            id: form
            width: Math.min(400, screen.width - 48)
            x: (screen.width - width) / 2
            y: Math.max(48, (screen.height - implicitHeight) / 2)
            spacing: 16

            BrandLogo {
                id: logo
                anchors.horizontalCenter: parent.horizontalCenter
                opacity: banners.height > 0 ? 0 : 1
            }
            TarnLabel {
                objectName: "signin-title"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: Texts.t("app.auth.sign_in")
                textStyle: "title"
            }
            TarnTextField {
                id: server
                width: parent.width
                inputKey: "signin-server"
                label: Texts.t("app.auth.server")
                hint: Texts.t("app.auth.server_hint")
                text: screen.state.serverField.text
                error: screen.state.serverField.errorKey !== "" ? Texts.t(screen.state.serverField.errorKey) : ""
                onEdited: (value) => screen.state.serverField.text = value
                Component.onDestruction: screen.state.serverField.focused = false
                onSubmitted: {
                    screen.state.serverField.focusLost()
                    if (screen.state.serverField.errorKey === "") email.input.forceActiveFocus()
                }
                Connections {
                    target: server.input
                    function onActiveFocusChanged() {
                        screen.state.serverField.focused = server.input.activeFocus
                        if (!server.input.activeFocus) screen.state.serverField.focusLost()
                    }
                }
            }
            // The servers signed in to before: one press fills the field.
            TarnPartSlot {
                active: screen.state.servers.known.count > 0
                visible: active
                width: parent.width
                fillsWidth: true
                sourceComponent: Component {
                    Column {
                        objectName: "signin-known-servers"
                        spacing: 8
                        TarnLabel {
                            width: parent.width
                            text: Texts.t("app.cred_and.servers_title")
                            textStyle: "labelSmall"
                            color: TarnTokens.textSecondary
                        }
                        Flow {
                            width: parent.width
                            spacing: 8
                            Repeater {
                                model: screen.state.servers.known
                                delegate: TarnButton {
                                    id: knownServer
                                    required property var model
                                    objectName: "signin-known-server"
                                    variant: "secondary"
                                    size: "small"
                                    label: knownServer.model.label
                                    onClicked: {
                                        AuthServices.signIn.serverField.pick(knownServer.model.key)
                                        email.input.forceActiveFocus()
                                    }
                                }
                            }
                        }
                    }
                }
            }
            TarnTextField {
                id: email
                width: parent.width
                inputKey: "signin-email"
                label: Texts.t("app.auth.email")
                text: screen.state.email
                onEdited: (value) => screen.state.email = value
                // Return goes on to the password, or signs in when nothing is missing.
                onSubmitted: {
                    if (screen.state.canSubmit) screen.state.submit()
                    else password.input.forceActiveFocus()
                }
            }
            TarnTextField {
                id: password
                width: parent.width
                inputKey: "signin-password"
                label: Texts.t("app.auth.password")
                obscure: true
                text: screen.state.password
                onEdited: (value) => screen.state.password = value
                onSubmitted: if (screen.state.canSubmit) screen.state.submit()
            }
            TarnPartSlot {
                active: screen.state.codeFieldShown
                visible: active
                width: parent.width
                fillsWidth: true
                sourceComponent: Component {
                    TarnTextField {
                        inputKey: "signin-code"
                        label: Texts.t("app.auth.code")
                        tabularFigures: true
                        maxLength: 12
                        text: screen.state.code
                        onEdited: (value) => screen.state.code = value
                        onSubmitted: if (screen.state.canSubmit) screen.state.submit()
                    }
                }
            }
            TarnButton {
                objectName: "signin-submit"
                expand: true
                label: screen.state.busy ? Texts.t("app.auth.signing_in") : Texts.t("app.auth.sign_in")
                loading: screen.state.busy
                enabled: screen.state.canSubmit
                onClicked: screen.state.submit()
            }
            TarnPartSlot {
                active: screen.state.browser.duoOffered
                visible: active
                width: parent.width
                fillsWidth: true
                sourceComponent: Component {
                    TarnButton {
                        objectName: "signin-duo"
                        expand: true
                        label: Texts.t("app.auth.duo_continue")
                        enabled: !screen.state.busy && screen.state.password !== ""
                        onClicked: screen.state.browser.startDuo()
                    }
                }
            }
            TarnPartSlot {
                active: screen.state.browser.duoWaiting
                visible: active
                width: parent.width
                fillsWidth: true
                sourceComponent: Component {
                    TarnNotice {
                        objectName: "duo-waiting"
                        tone: "info"
                        message: Texts.t("app.auth.duo_waiting")
                    }
                }
            }
            TarnPartSlot {
                active: screen.state.browser.duoWaiting
                visible: active
                anchors.horizontalCenter: parent.horizontalCenter
                sourceComponent: Component {
                    TarnButton {
                        objectName: "duo-cancel"
                        variant: "ghost"
                        size: "small"
                        label: Texts.t("app.auth.sso_cancel")
                        onClicked: screen.state.browser.cancelDuo()
                    }
                }
            }
            TarnPartSlot {
                active: ShellServices.addingAccount
                visible: active
                width: parent.width
                fillsWidth: true
                sourceComponent: Component {
                    TarnButton {
                        objectName: "signin-cancel-add"
                        expand: true
                        variant: "secondary"
                        label: Texts.t("app.accounts.add_cancel")
                        onClicked: ShellServices.cancelAddAccount()
                    }
                }
            }
            SignInFooter {
                width: parent.width
                form: screen.state
                rev: screen.rev
            }
            // The password reset, and onboarding handed out by an administrator (a code to
            // type, or its QR picture): one centred line where they fit, wrapping where not.
            Item {
                width: parent.width
                implicitHeight: otherWays.implicitHeight
                Flow {
                    id: otherWays
                    readonly property real twoOnALine: forgot.implicitWidth + spacing + onboardingCode.implicitWidth
                    readonly property real oneLine: twoOnALine + spacing + scanCode.implicitWidth
                    width: oneLine <= parent.width ? oneLine : Math.min(parent.width, twoOnALine)
                    x: (parent.width - width) / 2
                    spacing: 8
                    TarnButton {
                        id: forgot
                        objectName: "signin-forgot"
                        variant: "ghost"
                        size: "small"
                        label: Texts.t("app.auth.forgot_password")
                        onClicked: ShellServices.push("/forgot-password")
                    }
                    TarnButton {
                        id: onboardingCode
                        objectName: "signin-onboarding-code"
                        variant: "ghost"
                        size: "small"
                        label: Texts.t("app.auth.onboarding_code")
                        onClicked: ShellServices.push("/onboarding/code")
                    }
                    TarnButton {
                        id: scanCode
                        objectName: "signin-scan-code"
                        variant: "ghost"
                        size: "small"
                        label: Texts.t("app.auth.scan_code")
                        onClicked: ShellServices.push("/onboarding/scan")
                    }
                }
            }
            TarnButton {
                objectName: "signin-diagnostics"
                anchors.horizontalCenter: parent.horizontalCenter
                variant: "ghost"
                size: "small"
                label: Texts.t("app.diagnostics.button")
                onClicked: ShellServices.push("/onboarding/diagnostics")
            }
            TarnButton {
                objectName: "signin-about"
                anchors.horizontalCenter: parent.horizontalCenter
                variant: "ghost"
                size: "small"
                label: Texts.t("app.shell.about")
                onClicked: ShellServices.push("/about")
            }
        }
        // Over the logo, growing upwards from just above the title.
        Column {
            id: banners
            objectName: "signin-banners"
            width: form.width
            x: form.x
            y: Math.max(8, form.y + logo.y + logo.height - height)
            z: 1
            spacing: 8
            TarnPartSlot {
                active: links.failureShown
                visible: active
                width: parent.width
                fillsWidth: true
                sourceComponent: Component {
                    TarnNotice {
                        objectName: "link-signin-failed"
                        tone: "danger"
                        title: Texts.t("app.linksignin.failed_title")
                        message: links.failureTextKey !== "" ? Texts.t(links.failureTextKey) : ""
                        action: Component {
                            TarnButton {
                                objectName: "link-signin-dismiss"
                                variant: "ghost"
                                size: "small"
                                label: Texts.t("app.linksignin.dismiss")
                                onClicked: links.dismissFailure()
                            }
                        }
                    }
                }
            }
            TarnPartSlot {
                active: screen.state.errorKey !== ""
                visible: active
                width: parent.width
                fillsWidth: true
                sourceComponent: Component {
                    TarnNotice {
                        objectName: "signin-error"
                        tone: "danger"
                        message: screen.state.errorKey !== "" ? Texts.t(screen.state.errorKey) : ""
                    }
                }
            }
        }
    }
}
