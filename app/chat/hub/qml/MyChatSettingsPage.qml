pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Chat
import Tarn.Design

// Route "/settings/chat": the user's own chat settings (quiet hours, out of office, read
// receipts, link previews) saved with one button, and the writing-style profile, whose actions
// take effect at once.
SimplePage {
    id: page
    objectName: "chat-my-settings-page"
    property var route
    title: Texts.t("app.chat_collab.my_settings")

    MyChatSettingsState { id: st }
    Component.onCompleted: st.start()

    TarnSkeletonList {
        visible: !st.loaded && !st.loadFailed
        width: parent.width
        height: 5 * 64
        rowCount: 5
        semanticsLabel: Texts.t("app.polish.loading")
    }
    TarnErrorPanel {
        objectName: "chat-my-settings-failed"
        visible: st.loadFailed && !st.loaded
        width: parent.width
        message: Texts.t("app.chat.err.generic")
        canRetry: true
        retryLabel: Texts.t("app.hub.retry")
        retryKey: "chat-my-settings-retry"
        onRetry: st.retry()
    }

    // Quiet hours.
    TarnSection {
        objectName: "chat-my-settings"
        visible: st.loaded
        width: parent.width
        header: Texts.t("app.chat_collab.quiet_hours")
        footer: Texts.t("app.chat_collab.quiet_hint")
        Column {
            id: quiet
            width: parent ? parent.width : 0
            padding: 12
            spacing: 8
            readonly property real inner: width - 24
            // Which time the pickers below set: "", "start" or "end".
            property string picking: ""
            TarnSwitchRow {
                objectName: "chat-quiet-enabled"
                width: quiet.inner
                title: Texts.t("app.chat_collab.quiet_on")
                value: st.quiet.enabled
                onChanged: (value) => st.quiet.enabled = value
            }
            Flow {
                visible: st.quiet.enabled
                width: quiet.inner
                spacing: 6
                Repeater {
                    model: 7
                    delegate: TarnFilterChip {
                        required property int index
                        objectName: "chat-quiet-day-" + (index + 1)
                        label: st.quiet.dayLetter(index + 1)
                        selected: (st.quiet.dayMask & (1 << index)) !== 0
                        onChanged: st.quiet.toggleDay(index + 1)
                    }
                }
            }
            Row {
                visible: st.quiet.enabled
                spacing: 8
                TarnButton {
                    objectName: "chat-quiet-start"
                    variant: "secondary"
                    label: Texts.t("app.chat_collab.quiet_from") + " " + st.quiet.start
                    onClicked: quiet.openPicker("start")
                }
                TarnButton {
                    objectName: "chat-quiet-end"
                    variant: "secondary"
                    label: Texts.t("app.chat_collab.quiet_to") + " " + st.quiet.end
                    onClicked: quiet.openPicker("end")
                }
            }
            function openPicker(which) {
                hourPicker.currentIndex = st.quiet.pickerHour(which === "end")
                minutePicker.currentIndex = st.quiet.pickerMinute(which === "end")
                quiet.picking = which
            }
            Row {
                objectName: "chat-quiet-picker"
                visible: st.quiet.enabled && quiet.picking !== ""
                spacing: 8
                B.Tumbler { id: hourPicker; objectName: "chat-quiet-hour"; width: 56; height: 120; visibleItemCount: 3; model: 24 }
                B.Tumbler { id: minutePicker; objectName: "chat-quiet-minute"; width: 56; height: 120; visibleItemCount: 3; model: 60 }
                TarnButton {
                    objectName: "chat-quiet-set"
                    anchors.verticalCenter: parent.verticalCenter
                    size: "small"
                    label: Texts.t("app.chat_x.mute_until_set")
                    onClicked: {
                        if (quiet.picking === "end") st.quiet.setEnd(hourPicker.currentIndex, minutePicker.currentIndex)
                        else st.quiet.setStart(hourPicker.currentIndex, minutePicker.currentIndex)
                        quiet.picking = ""
                    }
                }
            }
            TarnTextField {
                id: zone
                objectName: "chat-quiet-zone"
                inputKey: "chat-quiet-zone-input"
                visible: st.quiet.enabled
                width: quiet.inner
                label: Texts.t("app.chat_collab.quiet_zone")
                text: st.quiet.zoneText
                onEdited: (text) => st.quiet.zoneText = text
            }
            ListView {
                id: zones
                objectName: "chat-quiet-zones"
                visible: st.quiet.enabled && zone.input.activeFocus
                width: quiet.inner
                height: Math.min(contentHeight, 200)
                clip: true
                model: st.quiet.zoneSuggestions
                delegate: TarnListTile {
                    required property string modelData
                    objectName: "chat-quiet-zone-" + modelData
                    width: zones.width
                    title: modelData
                    tappable: true
                    onTapped: st.quiet.zoneText = modelData
                }
            }
            TarnLabel {
                visible: st.quiet.enabled
                width: quiet.inner
                wrapMode: Text.WordWrap
                text: Texts.t("app.chat_collab.quiet_urgent")
                color: TarnTokens.textSecondary
            }
        }
    }

    // Out of office.
    TarnSection {
        visible: st.loaded
        width: parent.width
        header: Texts.t("app.chat_collab.ooo")
        Column {
            id: ooo
            width: parent ? parent.width : 0
            padding: 12
            spacing: 8
            readonly property real inner: width - 24
            property bool picking: false
            readonly property date openedAt: new Date()
            readonly property var days: {
                const out = []
                for (let i = 0; i <= 365; ++i) {
                    const d = new Date(ooo.openedAt.getTime())
                    d.setDate(d.getDate() + i)
                    out.push(Qt.formatDate(d, "ddd d MMM yyyy"))
                }
                return out
            }
            Row {
                spacing: 8
                TarnButton {
                    objectName: "chat-ooo-until"
                    variant: "secondary"
                    label: Texts.t("app.chat_collab.ooo_until") + " " + (st.hasOutOfOffice ? st.outOfOfficeText : Texts.t("app.chat_collab.ooo_off"))
                    onClicked: ooo.picking = true
                }
                TarnButton {
                    objectName: "chat-ooo-clear"
                    visible: st.hasOutOfOffice
                    variant: "ghost"
                    label: Texts.t("app.chat_collab.ooo_clear")
                    onClicked: st.clearOutOfOffice()
                }
            }
            Row {
                objectName: "chat-ooo-picker"
                visible: ooo.picking
                spacing: 8
                // Tomorrow at this time first.
                B.Tumbler { id: oooDay; objectName: "chat-ooo-day"; width: 180; height: 120; visibleItemCount: 3; wrap: false; model: ooo.days; Component.onCompleted: oooDay.currentIndex = 1 }
                B.Tumbler { id: oooHour; objectName: "chat-ooo-hour"; width: 56; height: 120; visibleItemCount: 3; model: 24; currentIndex: ooo.openedAt.getHours() }
                B.Tumbler { id: oooMinute; objectName: "chat-ooo-minute"; width: 56; height: 120; visibleItemCount: 3; model: 60; currentIndex: ooo.openedAt.getMinutes() }
                TarnButton {
                    objectName: "chat-ooo-set"
                    anchors.verticalCenter: parent.verticalCenter
                    size: "small"
                    label: Texts.t("app.chat_x.mute_until_set")
                    onClicked: {
                        const d = new Date(ooo.openedAt.getTime())
                        d.setDate(d.getDate() + oooDay.currentIndex)
                        st.setOutOfOffice(d.getFullYear(), d.getMonth() + 1, d.getDate(), oooHour.currentIndex, oooMinute.currentIndex)
                        ooo.picking = false
                    }
                }
            }
            TarnTextField {
                objectName: "chat-ooo-note"
                inputKey: "chat-ooo-note-input"
                visible: st.hasOutOfOffice
                width: ooo.inner
                label: Texts.t("app.chat_collab.ooo_note")
                maxLength: 200
                text: st.noteText
                onEdited: (text) => st.noteText = text
            }
        }
    }

    TarnSection {
        visible: st.loaded
        width: parent.width
        Column {
            width: parent ? parent.width : 0
            TarnSwitchRow {
                objectName: "chat-send-receipts"
                width: parent.width
                title: Texts.t("app.chat_collab.send_receipts")
                subtitle: Texts.t("app.chat_collab.send_receipts_hint")
                value: st.sendReceipts
                onChanged: (value) => st.sendReceipts = value
            }
            TarnSwitchRow {
                objectName: "chat-hide-previews"
                width: parent.width
                title: Texts.t("app.chat_collab.hide_previews")
                value: st.hidePreviews
                onChanged: (value) => st.hidePreviews = value
            }
        }
    }

    // The writing-style profile.
    TarnSection {
        visible: st.loaded
        width: parent.width
        header: Texts.t("app.chat_collab.style_profile")
        Column {
            id: style
            width: parent ? parent.width : 0
            padding: 12
            spacing: 8
            readonly property real inner: width - 24
            TarnSwitchRow {
                objectName: "chat-style-opt-in"
                width: style.inner
                title: Texts.t("app.chat_collab.style_profile_opt_in")
                subtitle: Texts.t("app.chat_collab.style_profile_hint")
                value: st.style.optedIn
                enabled: !st.style.busy
                onChanged: (value) => st.style.setOptIn(value)
            }
            TarnTextField {
                objectName: "chat-style-text"
                inputKey: "chat-style-text-input"
                visible: st.style.optedIn
                enabled: !st.style.busy
                width: style.inner
                label: Texts.t("app.chat_collab.style_profile_text")
                maxLines: 3
                maxLength: 2000
                text: st.style.text
                onEdited: (text) => st.style.text = text
            }
            TarnLabel {
                visible: st.style.optedIn && st.style.built
                width: style.inner
                text: Texts.t("app.chat_collab.style_profile_built_at", { "count": st.style.messageCount })
                color: TarnTokens.textSecondary
            }
            Flow {
                visible: st.style.optedIn
                width: style.inner
                spacing: 8
                TarnButton { objectName: "chat-style-build"; variant: "secondary"; size: "small"; enabled: !st.style.busy; loading: st.style.busy; label: Texts.t("app.chat_collab.style_profile_build"); onClicked: st.style.build() }
                TarnButton { objectName: "chat-style-save-text"; variant: "secondary"; size: "small"; enabled: !st.style.busy && st.style.edited; loading: st.style.busy; label: Texts.t("app.chat_collab.save"); onClicked: st.style.saveText() }
                TarnButton { objectName: "chat-style-delete"; variant: "ghost"; size: "small"; enabled: !st.style.busy; loading: st.style.busy; label: Texts.t("app.chat_collab.style_profile_delete"); onClicked: st.style.remove() }
            }
            TarnLabel { objectName: "chat-style-error"; visible: st.style.errorKey !== ""; width: style.inner; wrapMode: Text.WordWrap; text: Texts.t(st.style.errorKey); color: TarnTokens.danger }
            TarnLabel { objectName: "chat-style-notice"; visible: st.style.noticeKey !== ""; width: style.inner; wrapMode: Text.WordWrap; text: Texts.t(st.style.noticeKey); color: TarnTokens.success }
        }
    }

    Column {
        visible: st.loaded
        width: parent.width
        spacing: 8
        TarnLabel { objectName: "chat-settings-error"; visible: st.errorKey !== ""; width: parent.width; wrapMode: Text.WordWrap; text: Texts.t(st.errorKey); color: TarnTokens.danger }
        TarnLabel { objectName: "chat-settings-saved"; visible: st.saved; text: Texts.t("app.chat_collab.saved"); color: TarnTokens.success }
        TarnButton {
            objectName: "chat-settings-save"
            enabled: !st.saving
            loading: st.saving
            label: Texts.t("app.chat_collab.save")
            onClicked: st.save()
        }
    }
}
