pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Registry

// A sheet of label and value lines over a scrim (at most 720 wide and 80 % of the height, as
// tall as its content); Esc or a tap outside closes it. A line is {labelKey | label, value,
// valueIsKey}: keys are insight texts; values are selectable plain text.
FocusScope {
    id: sheet
    property string sheetKey: ""
    property string title: ""
    property var lines: []
    property bool open: false
    signal closed()
    readonly property int rev: ShellServices.textRevision
    function it(key) { return ShellServices.text("app.admin_insight." + key, sheet.rev) }
    visible: open
    focus: open
    onOpenChanged: if (open) sheet.forceActiveFocus()
    Keys.onEscapePressed: sheet.closed()
    Rectangle {
        anchors.fill: parent
        color: "#66000000"
        MouseArea { anchors.fill: parent; onClicked: sheet.closed() }
    }
    TarnSheetFrame {
        id: frame
        glass: true
        width: Math.min(720, sheet.width)
        x: (sheet.width - width) / 2
        height: Math.min(sheet.height * 0.8, naturalHeight)
        y: sheet.height - height
        contentHeight: column.implicitHeight
        MouseArea { anchors.fill: parent }
        Flickable {
            objectName: sheet.sheetKey
            anchors.fill: parent
            anchors.margins: 16
            contentHeight: column.implicitHeight
            clip: true
            Column {
                id: column
                width: parent.width
                spacing: 10
                TarnLabel {
                    width: parent.width
                    textStyle: "title"
                    wrapMode: Text.Wrap
                    text: sheet.title
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Repeater {
                    model: sheet.lines
                    delegate: Row {
                        id: line
                        required property var modelData
                        required property int index
                        width: column.width
                        spacing: 12
                        readonly property string label: line.modelData.labelKey !== undefined ? sheet.it(line.modelData.labelKey) : line.modelData.label
                        readonly property string value: line.modelData.valueIsKey ? sheet.it(line.modelData.value)
                                                        : line.modelData.key !== undefined ? ShellServices.text(line.modelData.key, sheet.rev, line.modelData.args)
                                                        : line.modelData.text !== undefined ? line.modelData.text : line.modelData.value
                        TarnLabel {
                            width: 140
                            color: TarnTokens.textSecondary
                            wrapMode: Text.Wrap
                            text: line.label
                        }
                        TextEdit {
                            objectName: sheet.sheetKey + "-value-" + line.index
                            width: line.width - 152
                            readOnly: true
                            selectByMouse: true
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            color: TarnTokens.textPrimary
                            font.pixelSize: 15
                            text: line.value
                            Accessible.name: line.label + ": " + line.value
                        }
                    }
                }
            }
        }
    }
}
