pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Ai
import Tarn.Design
import Tarn.Registry

// Route "/assistant/customise": the assistant's voice, persona and context note, the ring time,
// colleagues, the starting template, the caller lists, disclosure and notifications. Every
// change is one update through the assistant's state holder; a refused one is told in a toast
// and the rows go on showing the server's values.
SimplePage {
    id: page
    objectName: "assistant-customise"
    property var route
    title: Texts.t("app.assistant.customise")

    AssistantCustomiseState {
        id: vm
        onNotice: (key) => TarnItems.showToast(page.parent, Texts.t(key), {})
        onRingSaved: page.pendingRing = -1
    }
    Component.onCompleted: vm.start()
    property real pendingRing: -1
    readonly property int ringShown: Math.round(pendingRing >= 0 ? pendingRing : vm.ringSeconds)

    TarnSpinner { visible: !vm.ready; anchors.horizontalCenter: parent.horizontalCenter; Accessible.name: Texts.t("app.polish.loading") }

    TarnSection {
        visible: vm.ready
        width: parent.width
        header: Texts.t("app.assistant.sec_voice")
        TarnListTile {
            objectName: "assistant-voice-row"
            width: parent.width
            title: Texts.t("app.assistant.voice")
            subtitle: vm.voice !== "" ? vm.voice : Texts.t("app.assistant.voice_default")
            tappable: true; chevron: true
            Accessible.name: title + ", " + subtitle
            onTapped: voiceSheet.open()
        }
        TarnListTile {
            objectName: "assistant-persona-row"
            width: parent.width
            title: Texts.t("app.assistant.persona")
            subtitle: vm.persona !== "" ? vm.persona : Texts.t("app.assistant.persona_hint")
            tappable: true; chevron: true
            Accessible.name: title + ", " + subtitle
            onTapped: textDialog.ask("persona", title, Texts.t("app.assistant.persona_hint"), vm.persona, 40)
        }
        TarnListTile {
            objectName: "assistant-note-row"
            width: parent.width
            title: Texts.t("app.assistant.note")
            subtitle: vm.note !== "" ? vm.note : Texts.t("app.assistant.note_hint")
            tappable: true; chevron: true
            Accessible.name: title + ", " + subtitle
            onTapped: textDialog.ask("note", title, Texts.t("app.assistant.note_hint"), vm.note, 300)
        }
        TarnListTile {
            objectName: "assistant-phrases-row"
            width: parent.width
            title: Texts.t("app.assistant.phrases")
            subtitle: Texts.t("app.assistant.phrases_hint")
            tappable: true; chevron: true
            Accessible.name: title + ", " + subtitle
            onTapped: ShellServices.router.push("/assistant/phrases")
        }
    }
    TarnSection {
        visible: vm.ready
        width: parent.width
        header: Texts.t("app.assistant.sec_ringing")
        Column {
            width: parent.width
            padding: 16
            spacing: 8
            TarnLabel {
                objectName: "assistant-ring-text"
                width: parent.width - 32
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: page.ringShown === 0 ? Texts.t("app.assistant.ring_none") : Texts.t("app.assistant.ring_first", { seconds: page.ringShown })
            }
            B.Slider {
                id: ring
                objectName: "assistant-ring-slider"
                width: parent.width - 32
                from: 0; to: 20; stepSize: 1; snapMode: B.Slider.SnapAlways
                value: page.ringShown
                Accessible.name: Texts.t("app.assistant.sec_ringing")
                onMoved: page.pendingRing = value
                onPressedChanged: if (!pressed && page.pendingRing >= 0) vm.setRingSeconds(page.pendingRing)
                // The keyboard moves by one second; each step is saved.
                Keys.onReleased: (event) => {
                    if ((event.key === Qt.Key_Left || event.key === Qt.Key_Right) && page.pendingRing >= 0)
                        vm.setRingSeconds(page.pendingRing)
                }
            }
        }
        TarnSwitchRow {
            objectName: "assistant-colleagues"
            width: parent.width
            title: Texts.t("app.assistant.colleagues")
            subtitle: Texts.t("app.assistant.colleagues_hint")
            value: vm.colleagues
            onChanged: (on) => vm.setColleagues(on)
        }
    }
    TarnSection {
        visible: vm.ready
        width: parent.width
        header: Texts.t("app.assistant.sec_rules")
        TarnListTile {
            objectName: "assistant-rules-row"
            width: parent.width
            title: Texts.t("app.assistant.rules_title")
            subtitle: Texts.t("app.assistant.rules_row_hint")
            tappable: true; chevron: true
            Accessible.name: title
            onTapped: ShellServices.router.push("/assistant/rules")
        }
        TarnListTile {
            objectName: "assistant-template-row"
            width: parent.width
            title: Texts.t("app.assistant.template_title")
            subtitle: Texts.t("app.assistant.template_row_hint")
            tappable: true; chevron: true
            Accessible.name: title
            onTapped: templateSheet.open()
        }
    }
    TarnSection {
        visible: vm.ready
        width: parent.width
        header: Texts.t("app.assistant.sec_callers")
        TarnListTile {
            objectName: "assistant-vip-row"
            width: parent.width
            title: Texts.t("app.assistant.vips"); subtitle: Texts.t("app.assistant.vips_hint")
            tappable: true; chevron: true
            Accessible.name: title
            onTapped: ShellServices.router.push("/settings/starred")
        }
        TarnListTile {
            objectName: "assistant-quiet-row"
            width: parent.width
            title: Texts.t("app.assistant.quiet"); subtitle: Texts.t("app.assistant.quiet_hint")
            tappable: true; chevron: true
            Accessible.name: title
            onTapped: ShellServices.router.push("/settings/blocklist")
        }
        TarnSwitchRow {
            objectName: "assistant-contacts"
            width: parent.width
            title: Texts.t("app.assistant.contacts")
            subtitle: vm.contactsCount > 0 ? Texts.t("app.assistant.contacts_count", { count: vm.contactsCount })
                                           : Texts.t("app.assistant.contacts_hint")
            value: vm.contactsCount > 0
            enabled: !vm.contactsBusy && vm.contactsCount >= 0
            onChanged: (on) => vm.setContacts(on)
        }
    }
    TarnSection {
        visible: vm.ready
        width: parent.width
        header: Texts.t("app.assistant.sec_privacy")
        TarnSwitchRow {
            objectName: "assistant-disclosure"
            width: parent.width
            title: Texts.t("app.assistant.disclosure")
            subtitle: Texts.t("app.assistant.disclosure_hint")
            value: vm.disclosure
            enabled: !vm.disclosureForced
            onChanged: (on) => vm.setDisclosure(on)
        }
        TarnLabel {
            objectName: "assistant-disclosure-forced"
            visible: vm.disclosureForced
            x: 16
            width: parent.width - 32
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: TarnTokens.textSecondary
            text: Texts.t("app.assistant.disclosure_forced")
        }
        TarnSwitchRow {
            objectName: "assistant-notify"
            width: parent.width
            title: Texts.t("app.assistant.notify")
            subtitle: Texts.t("app.assistant.notify_hint")
            value: vm.notifyPush
            onChanged: (on) => vm.setNotifyPush(on)
        }
    }
    Row {
        objectName: "assistant-test-call"
        visible: vm.ready
        width: parent.width
        spacing: 8
        TarnIcon { code: TarnIcons.phoneCall; size: 16; color: TarnTokens.textSecondary }
        TarnLabel {
            width: parent.width - 24
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            textStyle: "caption"
            color: TarnTokens.textSecondary
            text: Texts.t("app.assistant.test_call_hint")
        }
    }

    // The text dialog of the persona and the context note.
    B.Popup {
        id: textDialog
        property string which: ""
        property string heading: ""
        property string hint: ""
        property string fieldText: ""
        property int maxLength: 40
        property Item fieldInput: null
        function ask(what, title, hintText, current, max) {
            which = what; heading = title; hint = hintText; fieldText = current; maxLength = max
            open()
        }
        function save() {
            if (which === "persona") vm.setPersona(fieldText)
            else vm.setNote(fieldText)
            close()
        }
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 300
        modal: true; focus: true; padding: 0; dim: false
        closePolicy: B.Popup.CloseOnEscape
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        onOpened: if (textDialog.fieldInput) textDialog.fieldInput.forceActiveFocus()
        contentItem: TarnDialog {
            objectName: "assistant-text-dialog"
            title: textDialog.heading
            content: Component {
                TarnField {
                    id: fieldLabel
                    width: 320
                    label: textDialog.hint
                    TarnTextField {
                        id: field
                        showsLabel: false
                        label: fieldLabel.label
                        inputKey: "assistant-text-field"
                        maxLength: textDialog.maxLength
                        maxLines: textDialog.maxLength > 80 ? 3 : 1
                        text: textDialog.fieldText
                        onEdited: (text) => textDialog.fieldText = text
                        onSubmitted: if (textDialog.maxLength <= 80) textDialog.save()
                        Component.onCompleted: textDialog.fieldInput = field.input
                    }
                }
            }
            actions: [
                TarnButton {
                    objectName: "assistant-text-cancel"
                    variant: "ghost"; size: "small"
                    label: Texts.t("app.assistant.cancel")
                    onClicked: textDialog.close()
                },
                TarnButton {
                    objectName: "assistant-text-save"
                    size: "small"
                    label: Texts.t("app.assistant.save")
                    onClicked: textDialog.save()
                }
            ]
        }
    }

    // The voice picker.
    B.Popup {
        id: voiceSheet
        parent: T.Overlay.overlay
        width: parent ? Math.min(parent.width, 520) : 420
        height: parent ? parent.height : 600
        x: parent ? (parent.width - width) / 2 : 0
        modal: true; focus: true; padding: 16
        closePolicy: B.Popup.CloseOnEscape | B.Popup.CloseOnPressOutside
        background: Rectangle { color: TarnTokens.surfaceElevated; radius: 16 }
        onOpened: voiceVm.load()
        AssistantVoicesState { id: voiceVm }
        contentItem: Flickable {
            contentHeight: voiceCol.implicitHeight
            clip: true
            Column {
                id: voiceCol
                objectName: "assistant-voice-sheet"
                width: parent.width
                spacing: 8
                TarnLabel { text: Texts.t("app.assistant.voice"); textStyle: "title" }
                Item { visible: !voiceVm.loaded; width: parent.width; height: 120; TarnSpinner { anchors.centerIn: parent } }
                AssistantVoiceList {
                    visible: voiceVm.loaded && voiceVm.usable
                    width: parent.width
                    voices: voiceVm
                    selected: vm.voice !== "" ? vm.voice : voiceVm.defaultVoice
                    onPicked: (id) => { voiceSheet.close(); vm.setVoice(id) }
                }
                TarnLabel {
                    visible: voiceVm.loaded && !voiceVm.usable
                    width: parent.width; wrapMode: Text.Wrap; textFormat: Text.PlainText
                    text: Texts.t("app.assistant.voice_default_only")
                }
            }
        }
    }

    // The starting template.
    B.Popup {
        id: templateSheet
        parent: T.Overlay.overlay
        width: parent ? Math.min(parent.width, 520) : 420
        height: parent ? parent.height * 0.5625 : 400
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? parent.height - height : 0
        modal: true; focus: true; padding: 16
        closePolicy: B.Popup.CloseOnEscape | B.Popup.CloseOnPressOutside
        background: Rectangle { color: TarnTokens.surfaceElevated; radius: 16 }
        contentItem: Flickable {
            contentHeight: tplCol.implicitHeight
            clip: true
            Column {
                id: tplCol
                width: parent.width
                spacing: 8
                TarnLabel { text: Texts.t("app.assistant.template_title"); textStyle: "title" }
                TarnLabel { width: parent.width; wrapMode: Text.Wrap; textFormat: Text.PlainText; color: TarnTokens.textSecondary; text: Texts.t("app.assistant.template_hint") }
                Repeater {
                    model: vm.templates
                    delegate: TarnListTile {
                        id: templateRow
                        required property string wire
                        required property string labelKey
                        required property string hintKey
                        required property bool allowed
                        objectName: "assistant-template-" + templateRow.wire
                        width: tplCol.width
                        title: Texts.t(templateRow.labelKey)
                        subtitle: Texts.t(templateRow.hintKey)
                        enabled: templateRow.allowed
                        tappable: templateRow.allowed
                        Accessible.name: title
                        onTapped: { templateSheet.close(); vm.applyTemplate(templateRow.wire) }
                    }
                }
            }
        }
    }
}
