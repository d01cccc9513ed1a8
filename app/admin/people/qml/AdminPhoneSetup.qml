pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Admin
import Tarn.Chat
import Tarn.Design
import Tarn.Registry

// Phone set-up for one user: a QR code of the onboarding link and the code as text, shown only
// when asked; copy; a new code; or the set-up by mail.
Item {
    id: view
    objectName: "admin-setup"
    property string extensionId: ""
    property string name: ""
    property string email: ""
    property bool showBack: false
    signal closed()
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, view.rev, args === undefined ? {} : args) }
    Keys.onEscapePressed: view.closed()
    // Each opening starts empty: no device, code or mail.
    function reset() { st.reset() }

    AdminPhoneSetupState {
        id: st
        objectName: "admin-setup-state"
        extensionId: view.extensionId
        onToast: (key, args) => TarnItems.showToast(view, view.t(key, args), {})
    }
    Component.onCompleted: st.setDeviceName(view.t("app.admin.setup_device_name"))

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        Column {
            id: column
            width: Math.min(560, view.width - 32)
            x: (view.width - width) / 2
            y: 12
            spacing: 12
            TarnButton {
                objectName: "admin-setup-back"
                visible: view.showBack
                variant: "ghost"
                icon: TarnIcons.chevronLeft
                label: view.t("app.me.back_to_me")
                Accessible.name: label
                onClicked: view.closed()
            }
            TarnLabel { text: view.t("app.admin.setup_title"); font.pixelSize: 20 }
            TarnLabel {
                width: parent.width
                wrapMode: Text.Wrap
                text: view.t("app.admin.setup_intro", {name: view.name})
                color: TarnTokens.textSecondary
            }
            TarnButton {
                objectName: "admin-setup-show"
                visible: !st.hasCode
                label: view.t("app.admin.setup_show_qr")
                loading: st.busyAction === "code"
                Accessible.name: label
                onClicked: st.createCode()
            }
            TarnCard {
                objectName: "admin-setup-code"
                visible: st.hasCode
                width: parent.width
                height: codeColumn.implicitHeight + 32
                Column {
                    id: codeColumn
                    x: 16; y: 16
                    width: parent.width - 32
                    spacing: 10
                    Rectangle {
                        width: 236; height: 236
                        anchors.horizontalCenter: parent.horizontalCenter
                        color: "white"
                        radius: 8
                        QrCodeView {
                            objectName: "admin-setup-qr"
                            anchors.centerIn: parent
                            width: 220; height: 220
                            text: st.link
                            Accessible.role: Accessible.Graphic
                            Accessible.name: view.t("app.admin.setup_scan_hint")
                        }
                    }
                    TarnLabel {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: view.t("app.admin.setup_scan_hint")
                        color: TarnTokens.textSecondary
                    }
                    TextEdit {
                        objectName: "admin-setup-enrolment"
                        width: parent.width
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WrapAnywhere
                        font.family: "monospace"
                        font.letterSpacing: 1.5
                        font.pixelSize: 17
                        color: TarnTokens.textPrimary
                        text: st.codeText
                        Accessible.name: st.codeText
                    }
                    TarnButton {
                        objectName: "admin-setup-copy"
                        anchors.horizontalCenter: parent.horizontalCenter
                        variant: "secondary"
                        size: "small"
                        label: st.copied ? view.t("app.admin.setup_copied") : view.t("app.admin.setup_copy")
                        Accessible.name: label
                        onClicked: st.copyCode()
                    }
                    TarnLabel {
                        objectName: "admin-setup-validity"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: view.t("app.admin.setup_validity", {time: st.validUntil, uses: st.usesLeft})
                        color: TarnTokens.textSecondary
                    }
                    TarnButton {
                        objectName: "admin-setup-new"
                        anchors.horizontalCenter: parent.horizontalCenter
                        variant: "ghost"
                        size: "small"
                        label: view.t("app.admin.setup_new_code")
                        loading: st.busyAction === "code"
                        Accessible.name: label
                        onClicked: st.createCode()
                    }
                }
            }
            TarnSection {
                width: parent.width
                header: view.t("app.admin.setup_mail_header")
                TarnListTile {
                    objectName: "admin-setup-mail"
                    width: parent ? parent.width : 0
                    title: st.mailSent ? view.t("app.admin.setup_mail_resend") : view.t("app.admin.setup_mail_send")
                    subtitle: st.mailSent ? view.t("app.admin.setup_mail_state", {email: st.mailSentTo, time: st.mailSentAt})
                                          : view.t("app.admin.setup_mail_hint", {email: view.email})
                    extraLine: st.mailSent ? view.t("app.admin.setup_mail_valid", {time: st.mailValidUntil}) : ""
                    tappable: true
                    Accessible.name: title + ", " + subtitle
                    trailing: st.busyAction === "mail" ? spinner : null
                    onTapped: st.sendMail()
                }
            }
            TarnLabel {
                width: parent.width
                wrapMode: Text.Wrap
                font.pixelSize: 12
                text: view.t("app.admin.setup_footer")
                color: TarnTokens.textSecondary
            }
        }
    }
    Component {
        id: spinner
        TarnSpinner { width: 20; height: 20 }
    }
}
