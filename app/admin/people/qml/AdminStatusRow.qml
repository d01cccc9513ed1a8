pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Registry

// One row of a status card: a line, a small line, a name with a state pill, a volume's bar, or
// a backup run's line with its pill.
Item {
    id: row
    required property string rowKey
    required property string rowKind
    required property string textKey
    required property var textArgs
    required property string rowTitle
    required property string pillKey
    required property string pillTone
    required property real fill
    required property bool low
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, row.rev, args === undefined ? {} : args) }
    // The non-empty parts, joined.
    function joined(parts, sep) {
        let out = ""
        for (let i = 0; i < parts.length; ++i)
            if (parts[i] !== "") out += (out === "" ? "" : sep) + parts[i]
        return out
    }
    readonly property string lineText: row.rowKind === "run"
        ? row.t(row.textKey, {kind: row.t(row.textArgs.kindKey), when: row.textArgs.when})
        : row.textKey === "" ? "" : row.t(row.textKey, row.textArgs)
    readonly property string text: row.rowKind === "pill" ? row.rowTitle : row.lineText
    objectName: row.rowKey
    height: column.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: row.joined([row.rowTitle, row.lineText, row.pillKey === "" ? "" : row.t(row.pillKey)], ", ")
    Column {
        id: column
        width: parent.width
        spacing: 4
        Item {
            visible: row.rowKind === "pill" || row.rowKind === "run"
            width: parent.width
            height: Math.max(pill.height, label.implicitHeight)
            TarnLabel {
                id: label
                width: parent.width - pill.width - 8
                anchors.verticalCenter: parent.verticalCenter
                text: row.rowKind === "run" ? row.lineText : row.rowTitle
                elide: Text.ElideRight
            }
            TarnStatusPill {
                id: pill
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: row.pillKey === "" ? "" : row.t(row.pillKey)
                tone: row.pillTone
            }
        }
        TarnLabel {
            visible: row.rowKind === "bar"
            width: parent.width
            text: row.rowTitle
            textStyle: "caption"
            elide: Text.ElideMiddle
            color: TarnTokens.textSecondary
        }
        Rectangle {
            visible: row.rowKind === "bar"
            width: parent.width; height: 6; radius: 3
            color: TarnTokens.fill
            Rectangle {
                width: parent.width * row.fill; height: parent.height; radius: 3
                color: row.low ? TarnTokens.danger : TarnTokens.accent
            }
        }
        TarnLabel {
            visible: row.rowKind === "line" || row.rowKind === "small" || row.rowKind === "bar"
            width: parent.width
            wrapMode: Text.Wrap
            text: row.lineText
            textStyle: row.rowKind === "line" ? "body" : "caption"
            color: row.rowKind === "line" ? TarnTokens.textPrimary : TarnTokens.textSecondary
        }
    }
}
