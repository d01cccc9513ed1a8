import QtQuick
import Tarn
import QtQuick.Controls.Basic as B

// A labelled text input with hint, help and error texts.
Column {
    id: field
    property string label: ""
    property alias text: input.text
    property string hint: ""
    property string help: ""
    property string error: ""
    property bool obscure: false
    property int maxLines: 1
    property int maxLength: -1
    property bool tabularFigures: false
    property string inputKey: ""
    readonly property bool multiline: !obscure && maxLines > 1
    readonly property alias input: input
    signal edited(string text)
    signal submitted(string text)
    width: 360
    spacing: 8
    TarnLabel {
        width: parent.width
        text: field.label
        textStyle: "labelSmall"
        color: TarnTokens.textSecondary
        Accessible.ignored: true
    }
    B.TextArea {
        id: input
        objectName: field.inputKey !== "" ? field.inputKey : "tarn-text-field-input"
        width: parent.width
        enabled: field.enabled
        placeholderText: field.hint
        placeholderTextColor: TarnTokens.textTertiary
        textFormat: TextEdit.PlainText
        wrapMode: field.multiline ? TextEdit.Wrap : TextEdit.NoWrap
        font: TarnTheme.revision >= 0 ? field.tabularFigures ? TarnText.font("numericSmall", 17) : TarnText.font("bodyLarge") : undefined
        color: field.enabled ? TarnTokens.textPrimary : TarnTokens.textDisabled
        selectionColor: TarnTokens.fillStrong
        selectedTextColor: TarnTokens.textPrimary
        leftPadding: 12; rightPadding: 12; topPadding: 12; bottomPadding: 12
        readonly property int visibleLines: field.multiline ? field.maxLines : 1
        height: Math.max(48, TarnText.lineHeight(field.tabularFigures ? "numericSmall" : "bodyLarge") * visibleLines + 24)
        Accessible.name: field.label
        background: Rectangle {
            radius: 12
            color: field.enabled ? TarnTokens.surface : TarnTokens.fill
            border.width: input.activeFocus ? 2 : 1
            border.color: field.error !== "" ? TarnTokens.dangerText : (input.activeFocus ? TarnTokens.focusRing : TarnTokens.border)
        }
        onTextChanged: {
            if (!field.multiline && text.indexOf("\n") >= 0) { text = text.replace(/\n/g, ""); return }
            if (field.maxLength >= 0 && text.length > field.maxLength) { text = text.substring(0, field.maxLength); return }
            field.edited(text)
        }
        Keys.onReturnPressed: (e) => { if (!field.multiline) { field.submitted(text); e.accepted = true } else e.accepted = false }
        // Obscured fields show a bullet for every character.
        TarnLabel {
            visible: field.obscure
            anchors.fill: parent
            anchors.margins: 12
            text: "\u2022".repeat(input.text.length)
            textStyle: "bodyLarge"
            color: field.enabled ? TarnTokens.textPrimary : TarnTokens.textDisabled
        }
        opacity: 1
        Component.onCompleted: if (field.obscure) input.color = "transparent"
    }
    TarnLabel {
        objectName: "tarn-text-field-help"
        visible: field.error === "" && field.help !== ""
        width: parent.width
        text: field.help
        textStyle: "caption"
        color: TarnTokens.textSecondary
        maximumLineCount: 3
    }
    TarnLabel {
        objectName: "tarn-text-field-error"
        visible: field.error !== ""
        width: parent.width
        text: field.error
        textStyle: "caption"
        color: TarnTokens.dangerText
        maximumLineCount: 3
    }
}
