pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Design
import Tarn.Registry

// The claim panel of one found phone ("lan-claim-<key>"): the form (vendor, an existing or a new
// extension, the MAC), then how the configuration reaches the phone and its progress.
Flickable {
    id: panel
    property var claim
    property string phoneKey: ""
    objectName: "lan-claim-" + panel.phoneKey
    readonly property int rev: ShellServices.textRevision
    function lt(key, args) { return ShellServices.text("app.lan_phones." + key, panel.rev, args === undefined ? {} : args) }
    function copy(row) {
        clipboardProxy.text = panel.claim.delivery.copyValue(row)
        clipboardProxy.selectAll()
        clipboardProxy.copy()
        clipboardProxy.text = ""
        TarnItems.showToast(panel, panel.lt("copied"), {})
    }
    contentHeight: body.height + 32
    clip: true
    B.ScrollBar.vertical: B.ScrollBar {}
    Connections {
        target: panel.claim
        function onToast(key, text) { TarnItems.showToast(panel, ShellServices.text(key, panel.rev), {}) }
    }
    // Copies only on a press of a copy button; the field is never shown.
    TextEdit { id: clipboardProxy; visible: false }

    Column {
        id: body
        objectName: "lan-claim"
        x: 16; y: 16
        width: panel.width - 32
        spacing: 12
        TarnLabel {
            width: parent.width
            text: panel.claim.title !== "" ? panel.claim.title : panel.lt("unknown_vendor")
            textStyle: "title"
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        TarnLabel {
            objectName: "lan-claim-known"
            visible: panel.claim.mode === "known"
            width: parent.width; wrapMode: Text.Wrap
            text: panel.lt("known_text")
        }
        TarnLabel {
            objectName: "lan-claim-manual-only"
            visible: panel.claim.mode === "manualOnly"
            width: parent.width; wrapMode: Text.Wrap
            text: panel.lt("not_provisionable", { vendor: panel.claim.vendorLabel })
        }

        // ---- the form ----
        Column {
            visible: panel.claim.mode === "form"
            width: parent.width
            spacing: 12
            TarnLabel { visible: panel.claim.form.vendorChoiceShown; text: panel.lt("vendor") }
            Flow {
                visible: panel.claim.form.vendorChoiceShown
                width: parent.width
                spacing: 8
                Repeater {
                    model: panel.claim.form.vendors
                    delegate: TarnChip {
                        required property string modelData
                        objectName: "lan-vendor-" + modelData
                        label: modelData.charAt(0).toUpperCase() + modelData.slice(1)
                        selected: panel.claim.form.chosenVendor === modelData
                        Accessible.name: label
                        onTapped: panel.claim.form.chooseVendor(modelData)
                    }
                }
            }
            TarnSegmented {
                visible: panel.claim.form.targetChoiceShown
                width: parent.width
                options: [{ value: "existing", key: "lan-target-existing", label: panel.lt("existing") },
                          { value: "created", key: "lan-target-new", label: panel.lt("new_ext") }]
                selected: panel.claim.form.target
                onChanged: (value) => panel.claim.form.setTarget(value)
            }
            TarnSpinner { visible: panel.claim.form.loadingExtensions; anchors.horizontalCenter: parent.horizontalCenter }
            Column {
                visible: !panel.claim.form.loadingExtensions && panel.claim.form.target === "existing"
                width: parent.width
                spacing: 4
                TarnSearchField {
                    objectName: "lan-ext-search"
                    width: parent.width
                    hint: panel.lt("search")
                    inputKey: "lan-ext-search-input"
                    clearTooltip: "Clear"
                    onChanged: (text) => panel.claim.form.setSearch(text)
                }
                TarnLabel {
                    visible: panel.claim.form.extensionCount === 0
                    text: panel.lt("no_extensions")
                    color: TarnTokens.textSecondary
                }
                Repeater {
                    model: panel.claim.form.extensions
                    delegate: TarnListTile {
                        id: ext
                        required property string extensionId
                        required property string number
                        required property string name
                        required property bool chosen
                        objectName: "lan-ext-" + ext.extensionId
                        width: parent ? parent.width : 0
                        tappable: true
                        title: ext.number
                        subtitle: ext.name
                        trailing: Component {
                            TarnIcon { visible: ext.chosen; code: TarnIcons.check; size: 18; color: TarnTokens.accent }
                        }
                        Accessible.role: Accessible.RadioButton
                        Accessible.checkable: true
                        Accessible.checked: ext.chosen
                        Accessible.name: ext.number + (ext.name !== "" ? ", " + ext.name : "")
                        Accessible.onPressAction: panel.claim.form.chooseExtension(ext.extensionId)
                        onTapped: panel.claim.form.chooseExtension(ext.extensionId)
                    }
                }
            }
            Column {
                visible: !panel.claim.form.loadingExtensions && panel.claim.form.target === "created"
                width: parent.width
                spacing: 8
                TarnTextField {
                    objectName: "lan-new-number"
                    width: parent.width
                    label: panel.lt("number")
                    text: panel.claim.form.number
                    inputKey: "lan-new-number-input"
                    onEdited: (text) => panel.claim.form.setNumber(text)
                }
                TarnTextField {
                    objectName: "lan-new-name"
                    width: parent.width
                    label: panel.lt("name")
                    help: panel.claim.title
                    inputKey: "lan-new-name-input"
                    onEdited: (text) => panel.claim.form.setName(text)
                }
                TarnLabel {
                    visible: panel.claim.form.userCount > 0
                    text: panel.lt("user")
                    textStyle: "caption"
                    color: TarnTokens.textSecondary
                }
                TarnComboBox {
                    objectName: "lan-new-user"
                    visible: panel.claim.form.userCount > 0
                    width: parent.width
                    model: panel.claim.form.users
                    textRole: "label"
                    valueRole: "userId"
                    currentIndex: Math.max(0, indexOfValue(panel.claim.form.chosenUser))
                    Accessible.name: panel.lt("user")
                    onActivated: (index) => panel.claim.form.chooseUser(valueAt(index))
                }
            }
            TarnTextField {
                objectName: "lan-claim-mac"
                visible: panel.claim.form.macShown
                width: parent.width
                label: panel.lt("mac_label")
                help: panel.lt("mac_hint")
                hint: panel.lt("mac_field_hint")
                inputKey: "lan-claim-mac-input"
                onEdited: (text) => panel.claim.form.setMac(text)
            }
            TarnLabel {
                objectName: "lan-claim-error"
                visible: panel.claim.form.errorKey !== ""
                width: parent.width; wrapMode: Text.Wrap
                color: TarnTokens.dangerText
                text: panel.claim.form.errorKey !== "" ? ShellServices.text(panel.claim.form.errorKey, panel.rev) : ""
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            TarnButton {
                objectName: "lan-provision"
                width: parent.width
                expand: true
                label: panel.lt("provision")
                loading: panel.claim.form.busy
                enabled: !panel.claim.form.busy
                Accessible.name: label
                onClicked: panel.claim.form.provision()
            }
        }

        // ---- the delivery view ----
        Column {
            visible: panel.claim.mode === "delivery"
            width: parent.width
            spacing: 10
            TarnSectionHeading { width: parent.width; text: panel.lt("deliver_title") }
            TarnLabel { visible: panel.claim.delivery.notifyShown; width: parent.width; wrapMode: Text.Wrap; text: panel.lt("notify_hint") }
            TarnButton {
                objectName: "lan-send-notify"
                visible: panel.claim.delivery.notifyShown
                width: parent.width
                expand: true
                label: panel.lt("send_notify")
                loading: panel.claim.delivery.busy
                enabled: !panel.claim.delivery.busy && !panel.claim.delivery.notifySent
                Accessible.name: label
                onClicked: confirm.open()
            }
            TarnSectionHeading { width: parent.width; text: panel.lt("manual_title") }
            TarnLabel { width: parent.width; wrapMode: Text.Wrap; text: panel.lt("manual_steps") }
            CopyRow { rowKey: "lan-url"; row: "url"; label: panel.lt("url_label"); value: panel.claim.delivery.url }
            CopyRow {
                rowKey: "lan-login"; row: "login"
                visible: panel.claim.delivery.loginShown
                label: panel.lt("login_label")
                value: panel.claim.delivery.loginShownText
                revealable: true
            }
            TarnNotice {
                objectName: "lan-plain-link"
                visible: panel.claim.delivery.plainLink
                width: parent.width
                tone: "warning"
                message: panel.lt("plain_link")
            }
            TarnButton {
                objectName: "lan-open-web"
                visible: panel.claim.delivery.webShown
                variant: "secondary"
                label: panel.lt("open_web")
                Accessible.name: label
                onClicked: ShellServices.openExternalLink(panel.claim.delivery.webUrl())
            }
            TarnSectionHeading { width: parent.width; text: panel.lt("reboot_title") }
            TarnLabel {
                objectName: "lan-reboot"
                width: parent.width; wrapMode: Text.Wrap
                text: panel.claim.delivery.windowEnd !== "" ? panel.lt("reboot_text", { time: panel.claim.delivery.windowEnd }) : panel.lt("reboot_text_no_window")
            }
            CopyRow { rowKey: "lan-option66"; row: "option66"; label: panel.lt("option66_label"); value: panel.claim.delivery.option66 }
            TarnSectionHeading { width: parent.width; text: panel.lt("progress_title") }
            StepRow { stepKey: "lan-step-downloaded"; label: panel.lt("downloaded"); done: panel.claim.delivery.downloaded }
            StepRow { stepKey: "lan-step-registered"; label: panel.lt("registered"); done: panel.claim.delivery.registered }
            TarnLabel {
                objectName: "lan-done"
                visible: panel.claim.delivery.downloaded && panel.claim.delivery.registered
                width: parent.width; wrapMode: Text.Wrap
                color: TarnTokens.successText
                text: panel.lt("done")
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
        }
    }

    component CopyRow: Item {
        id: copyRow
        property string rowKey
        property string row
        property string label
        property string value
        property bool revealable: false
        property bool revealed: false
        objectName: copyRow.rowKey
        width: body.width
        height: Math.max(44, texts.height + 8)
        Column {
            id: texts
            width: parent.width - buttons.width - 8
            anchors.verticalCenter: parent.verticalCenter
            TarnLabel { text: copyRow.label; color: TarnTokens.textSecondary }
            TextEdit {
                width: parent.width
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                textFormat: TextEdit.PlainText
                color: TarnTokens.textPrimary
                text: copyRow.value
                Accessible.role: Accessible.StaticText
                Accessible.name: copyRow.label
            }
        }
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            TarnButton {
                objectName: copyRow.rowKey + "-show"
                visible: copyRow.revealable
                variant: "ghost"
                size: "small"
                label: panel.lt(copyRow.revealed ? "hide" : "show")
                Accessible.name: label
                onClicked: {
                    copyRow.revealed = !copyRow.revealed
                    panel.claim.delivery.revealLogin(copyRow.revealed)
                }
            }
            TarnButton {
                objectName: copyRow.rowKey + "-copy"
                variant: "ghost"
                size: "small"
                label: panel.lt("copy")
                Accessible.name: panel.lt("copy") + " " + copyRow.label
                onClicked: panel.copy(copyRow.row)
            }
        }
    }

    component StepRow: Row {
        id: step
        property string stepKey
        property string label
        property bool done
        objectName: step.stepKey
        spacing: 8
        Accessible.role: Accessible.StaticText
        Accessible.name: step.label + (step.done ? "" : ", " + panel.lt("waiting"))
        TarnIcon { code: step.done ? TarnIcons.check : TarnIcons.clock; size: 18; color: step.done ? TarnTokens.success : TarnTokens.textSecondary }
        TarnLabel { text: step.label }
        TarnLabel { visible: !step.done; text: panel.lt("waiting"); color: TarnTokens.textSecondary }
    }

    // The notice goes to a LAN address only once the administrator confirmed what is shown.
    B.Popup {
        id: confirm
        objectName: "lan-notify-confirm"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(420, parent ? parent.width - 32 : 420)
        modal: true
        focus: true
        padding: 20
        closePolicy: B.Popup.CloseOnEscape
        background: Rectangle { color: TarnTokens.surfaceElevated; radius: 12 }
        onOpened: cancelNotify.forceActiveFocus()
        Column {
            width: parent.width
            spacing: 12
            TarnLabel { text: panel.lt("notify_confirm_title"); textStyle: "title" }
            TarnLabel {
                objectName: "lan-notify-target"
                width: parent.width; wrapMode: Text.Wrap
                text: panel.lt("notify_confirm_text", { address: panel.claim.phoneAddress, mac: panel.claim.phoneMac })
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                TarnButton {
                    id: cancelNotify
                    objectName: "lan-notify-cancel"
                    variant: "ghost"
                    label: panel.lt("cancel")
                    Accessible.name: label
                    onClicked: confirm.close()
                }
                TarnButton {
                    objectName: "lan-notify-ok"
                    label: panel.lt("send_notify")
                    Accessible.name: label
                    onClicked: {
                        panel.claim.delivery.sendNotify(panel.claim.phoneAddress, panel.claim.phoneMac)
                        confirm.close()
                    }
                }
            }
        }
    }
}
