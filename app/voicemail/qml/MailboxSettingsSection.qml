pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Registry
import Tarn.Voicemail

// The mailbox's e-mail delivery and PIN, below the greetings. A mode row saves at once; the
// address saves with its button or Return. The PIN fields stay here and are emptied once the
// change went through.
Column {
    id: section
    property string mailboxId: ""
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, section.rev, args || ({})) }
    spacing: 16

    MailboxSettingsState {
        id: st
        objectName: "vmset-state"
        mailboxId: section.mailboxId
        onPinChanged: {
            currentPin.text = ""
            newPin.text = ""
            repeatPin.text = ""
        }
    }
    Component.onCompleted: st.start()

    TarnSpinner {
        objectName: "vmset-loading"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: !st.loaded && !st.loadFailed
    }
    TarnNotice {
        objectName: "vmset-load-failed"
        width: parent.width
        visible: !st.loaded && st.loadFailed
        tone: "warning"
        message: section.t("app.vm.settings.load_failed")
        action: Component {
            TarnButton {
                objectName: "vmset-retry"
                variant: "ghost"
                size: "small"
                label: section.t("app.vm.greet.retry")
                onClicked: st.retry()
            }
        }
    }

    TarnSection {
        width: parent.width
        visible: st.loaded
        header: section.t("app.vm.settings.email.header")
        footer: section.t("app.vm.settings.email.footer")
        Repeater {
            model: st.modes
            delegate: TarnListTile {
                id: modeRow
                required property string modelData
                readonly property bool current: st.currentMode === modeRow.modelData
                objectName: "vmset-email-" + modeRow.modelData
                width: parent ? parent.width : 0
                title: section.t("app.vm.settings.email." + modeRow.modelData)
                tappable: !st.busy && !modeRow.current
                Accessible.name: modeRow.title
                Accessible.checkable: true
                Accessible.checked: modeRow.current
                trailing: modeRow.current ? tick : null
                onTapped: st.saveEmail(modeRow.modelData)
            }
        }
    }
    Component {
        id: tick
        TarnIcon { code: TarnIcons.check; color: TarnTokens.accent }
    }
    TarnTextField {
        id: address
        width: parent.width
        visible: st.loaded && st.currentMode !== "off"
        inputKey: "vmset-email-to"
        label: section.t("app.vm.settings.email.to")
        help: section.t("app.vm.settings.email.to_helper")
        error: st.emailFieldError !== "" ? section.t("app.vm.settings.email.bad") : ""
        text: st.address
        onEdited: (value) => st.address = value
        onSubmitted: st.saveEmail("")
    }
    TarnButton {
        objectName: "vmset-email-save"
        visible: address.visible
        variant: "secondary"
        size: "small"
        label: section.t("app.vm.settings.email.save")
        enabled: !st.busy
        loading: st.busy
        onClicked: st.saveEmail("")
    }
    TarnNotice {
        objectName: "vmset-email-message"
        width: parent.width
        visible: st.loaded && st.emailMessage !== ""
        tone: st.emailSuccess ? "success" : "warning"
        message: st.emailMessage !== "" ? section.t("app." + st.emailMessage) : ""
    }

    TarnSectionHeading {
        visible: st.loaded
        text: section.t("app.vm.settings.pin.header")
    }
    TarnCard {
        width: parent.width
        visible: st.loaded
        Column {
            width: parent.width
            spacing: 12
            TarnLabel {
                width: parent.width
                maximumLineCount: 6
                textFormat: Text.PlainText
                text: section.t("app.vm.settings.pin.intro")
            }
            TarnLabel {
                objectName: "vmset-pin-state"
                width: parent.width
                maximumLineCount: 6
                textFormat: Text.PlainText
                color: st.pinStateHighlighted ? TarnTokens.dangerText : TarnTokens.textPrimary
                text: st.pinStateKey !== "" ? section.t("app." + st.pinStateKey) : ""
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            TarnTextField {
                id: currentPin
                width: parent.width
                visible: !st.locked && st.pinSet
                inputKey: "vmset-pin-current"
                obscure: true
                tabularFigures: true
                label: section.t("app.vm.settings.pin.current")
                onEdited: (value) => currentPin.text = value
                onSubmitted: newPin.input.forceActiveFocus()
            }
            TarnTextField {
                id: newPin
                width: parent.width
                visible: !st.locked
                inputKey: "vmset-pin-new"
                obscure: true
                tabularFigures: true
                label: section.t("app.vm.settings.pin.new")
                help: section.t("app.vm.settings.pin.helper")
                error: st.pinFieldError !== "" ? section.t("app." + st.pinFieldError) : ""
                onEdited: (value) => newPin.text = value
                onSubmitted: repeatPin.input.forceActiveFocus()
            }
            TarnTextField {
                id: repeatPin
                width: parent.width
                visible: !st.locked
                inputKey: "vmset-pin-repeat"
                obscure: true
                tabularFigures: true
                label: section.t("app.vm.settings.pin.repeat")
                onEdited: (value) => repeatPin.text = value
                onSubmitted: st.changePin(currentPin.text, newPin.text, repeatPin.text)
            }
            TarnButton {
                objectName: "vmset-pin-save"
                visible: !st.locked
                variant: "secondary"
                size: "small"
                label: section.t(st.pinSet ? "app.vm.settings.pin.change" : "app.vm.settings.pin.create")
                enabled: !st.busy
                loading: st.busy
                onClicked: st.changePin(currentPin.text, newPin.text, repeatPin.text)
            }
        }
    }
    TarnNotice {
        objectName: "vmset-pin-message"
        width: parent.width
        visible: st.loaded && st.pinMessage !== ""
        tone: st.pinSuccess ? "success" : "warning"
        message: st.pinMessage !== "" ? section.t("app." + st.pinMessage) : ""
    }
}
