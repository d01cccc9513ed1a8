pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// A labelled text input with hint, help and error texts. One-line and obscured fields are a
// text line (Tab moves on, Return submits, the password echo keeps the caret on its bullets);
// a field of several lines is a text area in which Tab still moves on.
// Plain Qt Quick inputs (no controls' module), so that the sign-in form's first frame needs none.
// The caller binds `text` and keeps it in step through `edited`.
Column {
    id: field
    property string label: ""
    // Off inside a TarnField, which draws the label above it; the input keeps it as its name.
    property bool showsLabel: true
    property string text: ""
    property string hint: ""
    property string help: ""
    property string error: ""
    property bool obscure: false
    property int maxLines: 1
    property int maxLength: -1
    property bool tabularFigures: false
    property string inputKey: ""
    readonly property bool multiline: !obscure && maxLines > 1
    readonly property Item input: multiline ? areaBox.edit : line
    signal edited(string text)
    signal submitted(string text)
    width: 360
    spacing: 8

    readonly property string inputName: inputKey !== "" ? inputKey : "tarn-text-field-input"
    readonly property font inputFont: field.tabularFigures ? TarnText.fontIn(TarnTheme.state, "numericSmall", 17) : TarnText.fontIn(TarnTheme.state, "bodyLarge")
    readonly property color ink: field.enabled ? TarnTokens.textPrimary : TarnTokens.textDisabled
    readonly property int inputHeight: Math.max(48, TarnText.lineHeight(field.tabularFigures ? "numericSmall" : "bodyLarge") * (multiline ? maxLines : 1) + 24)

    // Both inputs hand on the caller's text and report every change that differs from it.
    function changed(value) { if (value !== field.text) field.edited(value) }
    function moveFocus(forward) {
        const next = field.input.nextItemInFocusChain(forward)
        if (next && next !== field.input) next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }

    TarnLabel {
        visible: field.showsLabel
        width: parent.width
        text: field.label
        textStyle: "labelSmall"
        color: TarnTokens.textSecondary
        Accessible.ignored: true
    }
    // Both kinds of input draw the hint in the empty field and give it to a screen reader as the
    // input's description.
    Rectangle {
        visible: !field.multiline
        width: parent.width
        height: field.inputHeight
        radius: 12
        color: field.enabled ? TarnTokens.surface : TarnTokens.fill
        border.width: line.activeFocus ? 2 : 1
        border.color: field.error !== "" ? TarnTokens.dangerText : (line.activeFocus ? TarnTokens.focusRing : TarnTokens.border)
        TextInput {
            id: line
            readonly property string placeholderText: field.hint
            objectName: field.multiline ? "" : field.inputName
            anchors.fill: parent
            enabled: field.enabled
            activeFocusOnTab: !field.multiline
            text: field.multiline ? "" : field.text
            echoMode: field.obscure ? TextInput.Password : TextInput.Normal
            passwordCharacter: "\u2022"
            passwordMaskDelay: 0
            maximumLength: field.maxLength >= 0 ? field.maxLength : 32767
            font: field.inputFont
            color: field.ink
            selectionColor: TarnTokens.fillStrong
            selectedTextColor: TarnTokens.textPrimary
            selectByMouse: true
            clip: true
            verticalAlignment: TextInput.AlignVCenter
            leftPadding: 12; rightPadding: 12; topPadding: 12; bottomPadding: 12
            Accessible.role: Accessible.EditableText
            Accessible.name: field.label
            Accessible.description: field.hint
            onTextChanged: if (!field.multiline) field.changed(text)
            onAccepted: field.submitted(text)
            Text {
                visible: line.text === "" && field.hint !== ""
                x: line.leftPadding
                width: line.width - line.leftPadding - line.rightPadding
                anchors.verticalCenter: parent.verticalCenter
                text: field.hint
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: field.inputFont
                color: TarnTokens.textTertiary
            }
            HoverHandler { cursorShape: Qt.IBeamCursor }
        }
    }
    // A field of several lines has a text area, made only for such a field: a text area holds a
    // whole text document, which every one-line field of a form would otherwise make for nothing.
    TarnPartSlot {
        id: areaBox
        // The area's text edit: the area's only child.
        readonly property Item edit: item ? item.children[0] : null
        active: field.multiline
        visible: active
        width: parent.width
        fillsWidth: true
        sourceComponent: Component {
            Rectangle {
                height: field.inputHeight
                radius: 12
                color: field.enabled ? TarnTokens.surface : TarnTokens.fill
                border.width: area.activeFocus ? 2 : 1
                border.color: field.error !== "" ? TarnTokens.dangerText : (area.activeFocus ? TarnTokens.focusRing : TarnTokens.border)
                TextEdit {
                    id: area
                    readonly property string placeholderText: field.hint
                    objectName: field.inputName
                    anchors.fill: parent
                    enabled: field.enabled
                    activeFocusOnTab: true
                    text: field.multiline ? field.text : ""
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font: field.inputFont
                    color: field.ink
                    selectionColor: TarnTokens.fillStrong
                    selectedTextColor: TarnTokens.textPrimary
                    selectByMouse: true
                    leftPadding: 12; rightPadding: 12; topPadding: 12; bottomPadding: 12
                    Accessible.role: Accessible.EditableText
                    Accessible.name: field.label
                    Accessible.description: field.hint
                    Accessible.multiLine: true
                    onTextChanged: {
                        if (!field.multiline) return
                        // Over the limit: the characters just typed at the caret go again.
                        const excess = field.maxLength >= 0 ? text.length - field.maxLength : 0
                        if (excess > 0) {
                            if (cursorPosition >= excess) remove(cursorPosition - excess, cursorPosition)
                            else text = text.substring(0, field.maxLength)
                            return
                        }
                        field.changed(text)
                    }
                    // A form field is never a place for tab characters.
                    Keys.onTabPressed: (e) => { field.moveFocus(true); e.accepted = true }
                    Keys.onBacktabPressed: (e) => { field.moveFocus(false); e.accepted = true }
                    Text {
                        visible: area.text === "" && field.hint !== ""
                        x: area.leftPadding
                        y: area.topPadding
                        width: area.width - area.leftPadding - area.rightPadding
                        text: field.hint
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: field.inputFont
                        color: TarnTokens.textTertiary
                    }
                    HoverHandler { cursorShape: Qt.IBeamCursor }
                }
            }
        }
    }
    // The help and error lines are made when they show (most fields show neither).
    TarnPartSlot {
        active: field.error === "" && field.help !== ""
        visible: active
        width: parent.width
        fillsWidth: true
        sourceComponent: Component {
            TarnLabel {
                objectName: "tarn-text-field-help"
                text: field.help
                textStyle: "caption"
                color: TarnTokens.textSecondary
                maximumLineCount: 3
            }
        }
    }
    TarnPartSlot {
        active: field.error !== ""
        visible: active
        width: parent.width
        fillsWidth: true
        sourceComponent: Component {
            TarnLabel {
                objectName: "tarn-text-field-error"
                text: field.error
                textStyle: "caption"
                color: TarnTokens.dangerText
                maximumLineCount: 3
            }
        }
    }
}
