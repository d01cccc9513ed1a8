pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// The sheet that adds an inbound block rule or changes one: what it matches, block or silence,
// calls and SMS, enabled, the SIP response, until when, the called number and a note. The
// expiry is picked in place of the form: a day, then a time. A refused save keeps the sheet
// open with the reason under the form; closing it otherwise saves nothing.
B.Popup {
    id: sheet
    required property BlockRuleFormState form
    readonly property int rev: ShellServices.textRevision
    property bool picking: false
    function t(key, args) { return ShellServices.text(key, sheet.rev, args === undefined ? {} : args) }
    parent: T.Overlay.overlay
    width: parent ? parent.width : 440
    height: parent ? parent.height : 300
    modal: true
    focus: true
    padding: 0
    dim: false
    closePolicy: B.Popup.CloseOnEscape
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    onOpened: sheet.picking = false
    contentItem: sheet.dialog
    readonly property Item dialog: TarnDialog {
        title: sheet.t(sheet.form.isNew ? "app.admin_blocklist.add_title" : "app.blocklist.edit_title")
        content: Component {
            Flickable {
                id: scroller
                objectName: "admin-block-editor"
                implicitWidth: 420
                implicitHeight: Math.min(formColumn.implicitHeight, Math.max(160, sheet.height - 200))
                contentHeight: formColumn.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                readonly property Item focusItem: scroller.Window.activeFocusItem
                onFocusItemChanged: {
                    let p = scroller.focusItem
                    while (p && p !== formColumn) p = p.parentItem
                    if (!p) return
                    const y = scroller.focusItem.mapToItem(formColumn, 0, 0).y
                    const h = scroller.focusItem.height
                    if (y < scroller.contentY) scroller.contentY = Math.max(0, y - 8)
                    else if (y + h > scroller.contentY + scroller.height)
                        scroller.contentY = Math.min(scroller.contentHeight - scroller.height, y + h - scroller.height + 8)
                }
                Column {
                    id: formColumn
                    width: scroller.width
                    spacing: 12
                    Component.onCompleted: kinds.forceActiveFocus()
                    Connections {
                        target: sheet
                        function onOpened() { kinds.forceActiveFocus() }
                        function onPickingChanged() {
                            if (!sheet.picking) return
                            picker.start(sheet.form.expiry.pickDay, sheet.form.expiry.pickFrom, sheet.form.expiry.pickTo,
                                         sheet.form.expiry.pickHour, sheet.form.expiry.pickMinute)
                        }
                    }
                    TarnDateTimePicker {
                        id: picker
                        keyPrefix: "admin-block-until-picker"
                        visible: sheet.picking
                        width: parent.width
                        title: sheet.t("app.blocklist.pick_day")
                        prevLabel: sheet.t("app.admin.picker_prev_month")
                        nextLabel: sheet.t("app.admin.picker_next_month")
                        continueLabel: sheet.t("app.blocklist.pick_next")
                        cancelLabel: sheet.t("app.admin.cancel")
                        hourLabel: sheet.t("app.admin.hours_hour")
                        minuteLabel: sheet.t("app.admin.hours_minute")
                        setLabel: sheet.t("app.blocklist.pick_set")
                        onPicked: (day, hour, minute) => {
                            sheet.form.expiry.pickExpiry(day, hour, minute)
                            sheet.picking = false
                            untilRow.forceActiveFocus()
                        }
                        onCancelled: {
                            sheet.picking = false
                            untilRow.forceActiveFocus()
                        }
                    }
                    Column {
                        width: parent.width
                        spacing: 12
                        visible: !sheet.picking
                        TarnSectionHeading { width: parent.width; text: sheet.t("app.forms.block.number") }
                        TarnSegmented {
                            id: kinds
                            objectName: "admin-block-kind"
                            width: parent.width
                            selected: sheet.form.kind
                            options: [{ key: "admin-block-kind-number", value: "number", label: sheet.t("app.admin_blocklist.kind_number") },
                                      { key: "admin-block-kind-prefix", value: "prefix", label: sheet.t("app.admin_blocklist.kind_prefix") },
                                      { key: "admin-block-kind-anonymous", value: "anonymous", label: sheet.t("app.admin_blocklist.kind_anonymous") }]
                            onChanged: (value) => sheet.form.kind = value
                        }
                        TarnTextField {
                            objectName: "admin-block-pattern"
                            width: parent.width
                            visible: sheet.form.kind !== "anonymous"
                            label: sheet.t(sheet.form.kind === "prefix" ? "app.blocklist.prefix" : "app.blocklist.number")
                            hint: sheet.t(sheet.form.kind === "prefix" ? "app.admin_blocklist.prefix_hint" : "app.admin_blocklist.number_hint")
                            inputKey: "admin-block-pattern-input"
                            text: sheet.form.pattern
                            onEdited: (value) => sheet.form.pattern = value
                        }
                        TarnSectionHeading { width: parent.width; text: sheet.t("app.forms.block.action") }
                        TarnSegmented {
                            objectName: "admin-block-action"
                            width: parent.width
                            selected: sheet.form.action
                            options: [{ key: "admin-block-action-block", value: "block", label: sheet.t("app.blocklist.action_block") },
                                      { key: "admin-block-action-silence", value: "silence", label: sheet.t("app.blocklist.action_silence") }]
                            onChanged: (value) => sheet.form.action = value
                        }
                        TarnLabel {
                            width: parent.width
                            text: sheet.t(sheet.form.action === "silence" ? "app.admin_blocklist.silence_hint" : "app.blocklist.action_block_hint")
                            textStyle: "caption"
                            color: TarnTokens.textSecondary
                            wrapMode: Text.Wrap
                            maximumLineCount: 6
                        }
                        TarnSectionHeading { width: parent.width; text: sheet.t("app.forms.block.options") }
                        TarnSwitchRow {
                            objectName: "admin-block-calls"
                            width: parent.width
                            title: sheet.t("app.blocklist.calls")
                            value: sheet.form.calls
                            onChanged: (on) => sheet.form.calls = on
                        }
                        TarnSwitchRow {
                            objectName: "admin-block-sms"
                            width: parent.width
                            visible: sheet.form.kind !== "anonymous"
                            title: sheet.t("app.blocklist.sms")
                            value: sheet.form.sms
                            onChanged: (on) => sheet.form.sms = on
                        }
                        TarnSwitchRow {
                            objectName: "admin-block-enabled"
                            width: parent.width
                            title: sheet.t("app.admin_blocklist.enabled")
                            value: sheet.form.ruleEnabled
                            onChanged: (on) => sheet.form.ruleEnabled = on
                        }
                        Column {
                            width: parent.width
                            visible: sheet.form.showStatuses
                            TarnLabel {
                                width: parent.width
                                text: sheet.t("app.blocklist.response")
                                textStyle: "caption"
                                color: TarnTokens.textSecondary
                            }
                            Repeater {
                                model: [603, 486, 404, 403]
                                TarnListTile {
                                    id: statusRow
                                    required property int modelData
                                    objectName: "admin-block-status-" + statusRow.modelData
                                    width: parent.width
                                    tappable: true
                                    title: sheet.t("app.admin_blocklist.status_" + statusRow.modelData)
                                    trailing: sheet.form.sipStatus === statusRow.modelData ? checkMark : null
                                    Accessible.checkable: true
                                    Accessible.checked: sheet.form.sipStatus === statusRow.modelData
                                    Accessible.name: title
                                    onTapped: sheet.form.sipStatus = statusRow.modelData
                                }
                            }
                        }
                        TarnListTile {
                            id: untilRow
                            objectName: "admin-block-until"
                            width: parent.width
                            tappable: true
                            chevron: true
                            title: sheet.t("app.blocklist.until")
                            subtitle: sheet.form.expiry.hasExpiry ? sheet.form.expiry.expiryText : sheet.t("app.blocklist.until_none")
                            Accessible.name: title + ", " + subtitle
                            onTapped: sheet.picking = true
                        }
                        TarnListTile {
                            objectName: "admin-block-until-clear"
                            width: parent.width
                            visible: sheet.form.expiry.hasExpiry
                            tappable: true
                            title: sheet.t("app.blocklist.until_clear")
                            Accessible.name: title
                            onTapped: sheet.form.expiry.clearExpiry()
                        }
                        TarnTextField {
                            objectName: "admin-block-did"
                            width: parent.width
                            label: sheet.t("app.admin_blocklist.did")
                            hint: sheet.t("app.admin_blocklist.did_hint")
                            inputKey: "admin-block-did-input"
                            text: sheet.form.did
                            onEdited: (value) => sheet.form.did = value
                        }
                        TarnTextField {
                            objectName: "admin-block-note"
                            width: parent.width
                            label: sheet.t("app.admin_blocklist.note")
                            inputKey: "admin-block-note-input"
                            maxLength: 400
                            text: sheet.form.note
                            onEdited: (value) => sheet.form.note = value
                        }
                        TarnLabel {
                            objectName: "admin-block-error"
                            width: parent.width
                            visible: sheet.form.messageKey !== ""
                            text: sheet.t(sheet.form.messageKey)
                            color: TarnTokens.danger
                            wrapMode: Text.Wrap
                            maximumLineCount: 6
                            Accessible.role: Accessible.AlertMessage
                            Accessible.name: text
                        }
                    }
                }
            }
        }
        actions: [
            TarnButton {
                objectName: "admin-block-cancel"
                variant: "ghost"
                size: "small"
                label: sheet.t("app.admin.cancel")
                Accessible.name: label
                onClicked: sheet.close()
            },
            TarnButton {
                objectName: "admin-block-save"
                size: "small"
                loading: sheet.form.saving
                enabled: !sheet.picking
                label: sheet.t("app.blocklist.save")
                Accessible.name: label
                onClicked: if (!sheet.form.saving) sheet.form.save()
            }
        ]
    }
    Component {
        id: checkMark
        TarnIcon { code: TarnIcons.check; color: TarnTokens.accent }
    }
}
