pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Design

// The reply (ask: false) or ask (ask: true) sheet of the live screening: a ready sentence, or
// typed words, and whether the assistant may phrase them. `done({natural, text})` once chosen;
// dismissing it gives nothing. The live page trims the text and drops a blank one.
B.Popup {
    id: sheet
    objectName: sheet.ask ? "screening-ask-sheet" : "screening-reply-sheet"
    property bool ask: false
    property bool natural: true
    signal done(var reply)
    parent: T.Overlay.overlay
    width: parent ? Math.min(parent.width, 560) : 420
    height: Math.min(column.implicitHeight + 32, parent ? parent.height : 600)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    modal: true; focus: true; padding: 16
    closePolicy: B.Popup.CloseOnEscape | B.Popup.CloseOnPressOutside
    background: Rectangle { color: TarnTokens.background; border.color: TarnTokens.border; radius: 12 }
    onAboutToShow: {
        sheet.natural = true
        field.text = ""
        focusLater.start()
    }
    Timer { id: focusLater; interval: 0; onTriggered: if (field.input) field.input.forceActiveFocus() }
    function finish(text) {
        const reply = { natural: sheet.natural, text: text }
        sheet.close()
        sheet.done(reply)
    }

    contentItem: Column {
        id: column
        spacing: 12
        TarnLabel {
            width: parent.width
            text: Texts.t(sheet.ask ? "app.screening.ask_title" : "app.screening.reply_title")
            textStyle: "headline"
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Flow {
            width: parent.width
            spacing: 8
            Repeater {
                model: sheet.ask ? ["chip_about", "chip_number", "chip_urgent"]
                                 : ["chip_meeting", "chip_email", "chip_who_gave"]
                delegate: TarnChip {
                    required property string modelData
                    objectName: "screening-" + modelData
                    label: Texts.t("app.screening." + modelData)
                    onTapped: sheet.finish(label)
                }
            }
        }
        TarnTextField {
            id: field
            width: parent.width
            inputKey: "screening-say-text"
            label: Texts.t("app.screening.reply_hint")
            onEdited: (value) => field.text = value
            onSubmitted: (value) => sheet.finish(value)
        }
        TarnSwitchRow {
            objectName: "screening-natural"
            width: parent.width
            title: Texts.t("app.screening.natural")
            subtitle: Texts.t("app.screening.natural_hint")
            value: sheet.natural
            Accessible.name: title
            onChanged: (value) => sheet.natural = value
        }
        TarnButton {
            objectName: "screening-say-send"
            width: parent.width
            expand: true
            label: Texts.t("app.screening.send")
            onClicked: sheet.finish(field.text)
        }
    }
}
