pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Design
import Tarn.Recents

// The sheet that adds a rule to the blocklist or changes one, over a scrim: the number (or
// "callers without a number"), block or silence, calls and text messages, what a blocked caller
// hears, until when and a note. Nothing is sent until Save; a refusal keeps the sheet open with
// the reason under the form. The until is picked in place of the form: a day on a month grid,
// then a time.
B.Popup {
    id: sheet
    required property CallBlockForm form
    // The rule is stored (isNew: it was added).
    signal blocked(bool isNew)
    parent: T.Overlay.overlay
    width: parent ? parent.width : 440
    height: parent ? parent.height : 300
    modal: true
    focus: true
    padding: 0
    dim: false
    closePolicy: B.Popup.CloseOnEscape | B.Popup.CloseOnPressOutside
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    onOpened: blockCancel.forceActiveFocus()
    Connections {
        target: sheet.form
        // A sheet dismissed while its rule was being sent says nothing when the rule lands.
        function onSaved(isNew) {
            if (!sheet.visible) return
            sheet.close()
            sheet.blocked(isNew)
        }
    }
    contentItem: sheet.dialog
    readonly property Item dialog: TarnDialog {
        objectName: "block-editor"
        title: Texts.t(sheet.form.isNew ? "app.blocklist.add_title" : "app.blocklist.edit_title")
        content: Component {
            Flickable {
                id: scroller
                implicitHeight: Math.min(formColumn.implicitHeight, Math.max(160, sheet.height - 220))
                contentHeight: formColumn.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                // A control reached by Tab is scrolled into view.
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
                    // The until picker takes the form's place while it runs.
                    TarnDateTimePicker {
                        id: untilPicker
                        // Whether the form's picking was seen on: a run starts once.
                        property bool visibleBefore: false
                        keyPrefix: "block-until-picker"
                        width: parent.width
                        visible: sheet.form.picking !== ""
                        title: Texts.t(untilPicker.step === "time" ? "app.blocklist.pick_time" : "app.blocklist.pick_day")
                        prevLabel: Texts.t("app.blocklist.pick_prev_month")
                        nextLabel: Texts.t("app.blocklist.pick_next_month")
                        continueLabel: Texts.t("app.blocklist.pick_next")
                        cancelLabel: Texts.t("app.callkeys.cancel")
                        hourLabel: Texts.t("app.blocklist.pick_hour")
                        minuteLabel: Texts.t("app.blocklist.pick_minute")
                        setLabel: Texts.t("app.blocklist.pick_set")
                        onPicked: (day, hour, minute) => sheet.form.chooseUntil(day, hour, minute)
                        onCancelled: sheet.form.cancelPick()
                        Connections {
                            target: sheet.form
                            // Each run starts where the form says and takes the keyboard; at its
                            // end the keyboard goes back to the row that opened it.
                            function onChanged() {
                                if (sheet.form.picking !== "" && !untilPicker.visibleBefore) {
                                    untilPicker.visibleBefore = true
                                    untilPicker.start(sheet.form.pickStart, sheet.form.pickFrom, sheet.form.pickTo,
                                                      sheet.form.pickHour, sheet.form.pickMinute)
                                } else if (sheet.form.picking === "" && untilPicker.visibleBefore) {
                                    untilPicker.visibleBefore = false
                                    untilRow.forceActiveFocus()
                                }
                            }
                        }
                    }
                    Column {
                        width: parent.width
                        spacing: 12
                        visible: sheet.form.picking === ""
                        TarnLabel {
                            width: parent.width
                            text: Texts.t("app.forms.block.number")
                            textStyle: "caption"
                            color: TarnTokens.textSecondary
                        }
                        TarnTextField {
                            objectName: "block-number"
                            width: parent.width
                            visible: sheet.form.isNew && !sheet.form.anonymous
                            label: Texts.t(sheet.form.prefix ? "app.blocklist.prefix" : "app.blocklist.number")
                            inputKey: "block-number-input"
                            text: sheet.form.number
                            onEdited: (value) => sheet.form.setNumber(value)
                        }
                        TarnLabel {
                            objectName: "block-number-shown"
                            width: parent.width
                            visible: !sheet.form.isNew || sheet.form.anonymous
                            text: sheet.form.anonymous ? Texts.t("app.blocklist.kind_anonymous") : sheet.form.number
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                        }
                        TarnSegmented {
                            objectName: "block-action"
                            width: parent.width
                            selected: sheet.form.action
                            options: [{ key: "block-action-block", value: "block", label: Texts.t("app.blocklist.action_block") },
                                { key: "block-action-silence", value: "silence", label: Texts.t("app.blocklist.action_silence") }]
                            onChanged: (value) => sheet.form.setAction(value)
                        }
                        TarnLabel {
                            width: parent.width
                            text: Texts.t("app.blocklist.action_" + sheet.form.action + "_hint")
                            textStyle: "caption"
                            color: TarnTokens.textSecondary
                            wrapMode: Text.Wrap
                        }
                        TarnSwitchRow {
                            objectName: "block-calls"
                            width: parent.width
                            title: Texts.t("app.blocklist.calls")
                            value: sheet.form.calls
                            onChanged: (on) => sheet.form.setCalls(on)
                        }
                        TarnSwitchRow {
                            objectName: "block-sms"
                            width: parent.width
                            visible: !sheet.form.anonymous
                            title: Texts.t("app.blocklist.sms")
                            value: sheet.form.sms
                            onChanged: (on) => sheet.form.setSms(on)
                        }
                        Column {
                            width: parent.width
                            visible: sheet.form.showsResponses
                            TarnLabel {
                                width: parent.width
                                text: Texts.t("app.blocklist.response")
                                textStyle: "caption"
                                color: TarnTokens.textSecondary
                            }
                            Repeater {
                                model: ["rejected", "busy", "not_in_service"]
                                TarnListTile {
                                    id: responseRow
                                    required property string modelData
                                    objectName: "block-response-" + responseRow.modelData
                                    width: parent.width
                                    tappable: true
                                    title: Texts.t("app.blocklist.response_" + responseRow.modelData)
                                    trailing: sheet.form.response === responseRow.modelData ? checkMark : null
                                    Accessible.checkable: true
                                    Accessible.checked: sheet.form.response === responseRow.modelData
                                    onTapped: sheet.form.setResponse(responseRow.modelData)
                                }
                            }
                        }
                        TarnListTile {
                            id: untilRow
                            objectName: "block-until"
                            width: parent.width
                            tappable: true
                            title: Texts.t("app.blocklist.until")
                            subtitle: sheet.form.untilText !== "" ? sheet.form.untilText : Texts.t("app.blocklist.until_none")
                            onTapped: sheet.form.pickUntil()
                        }
                        TarnListTile {
                            objectName: "block-until-clear"
                            width: parent.width
                            visible: sheet.form.untilText !== ""
                            tappable: true
                            title: Texts.t("app.blocklist.until_clear")
                            onTapped: sheet.form.clearUntil()
                        }
                        TarnTextField {
                            objectName: "block-note"
                            width: parent.width
                            label: Texts.t("app.blocklist.note")
                            inputKey: "block-note-input"
                            maxLength: 400
                            text: sheet.form.note
                            onEdited: (value) => sheet.form.setNote(value)
                        }
                        TarnLabel {
                            objectName: "block-error"
                            width: parent.width
                            visible: sheet.form.errorKey !== ""
                            text: sheet.form.errorKey !== "" ? Texts.t(sheet.form.errorKey) : ""
                            color: TarnTokens.danger
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
        actions: [
            TarnButton {
                id: blockCancel
                objectName: "block-cancel"
                // The picker has its own cancel while it runs.
                visible: sheet.form.picking === ""
                variant: "ghost"
                size: "small"
                label: Texts.t("app.callkeys.cancel")
                onClicked: sheet.close()
            },
            TarnButton {
                objectName: "block-save"
                visible: sheet.form.picking === ""
                size: "small"
                loading: sheet.form.saving
                enabled: !sheet.form.saving && sheet.form.picking === ""
                label: Texts.t("app.blocklist.save")
                onClicked: sheet.form.save()
            }
        ]
    }
    Component {
        id: checkMark
        TarnIcon { code: TarnIcons.check; color: TarnTokens.accent }
    }
}
