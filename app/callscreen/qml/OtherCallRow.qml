pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// A call besides the shown one: a call waiting (decline, hold and answer, end and answer) or
// another call (its state or hold time, and switch).
Rectangle {
    id: row
    property var screen: null
    required property string rowKey
    required property string kind
    required property int icon
    required property string label
    required property string detail
    required property string reason
    required property string value
    readonly property bool waiting: kind === "waiting"
    objectName: rowKey
    height: Math.max(row.waiting ? 64 : 48, texts.implicitHeight + 16)
    radius: 16
    color: waiting ? TarnTokens.surfaceElevated : TarnTokens.fill
    border.color: waiting ? TarnTokens.border : "transparent"
    TarnIcon {
        id: glyph
        visible: !row.waiting
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        code: row.icon
        size: 20
    }
    Column {
        id: texts
        anchors.left: row.waiting ? parent.left : glyph.right
        anchors.leftMargin: 12
        anchors.right: actions.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        Accessible.role: Accessible.Grouping
        Accessible.name: row.reason
        TarnLabel {
            width: parent.width
            text: row.waiting ? row.label : row.detail
            textFormat: Text.PlainText
            maximumLineCount: 2
            color: row.waiting ? TarnTokens.textPrimary : TarnTokens.textSecondary
        }
        TarnLabel {
            width: parent.width
            visible: row.waiting
            text: row.detail
            textFormat: Text.PlainText
            textStyle: "caption"
            color: TarnTokens.textSecondary
            maximumLineCount: 2
        }
    }
    Row {
        id: actions
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        TarnButton {
            objectName: "switch-" + row.value
            visible: !row.waiting
            anchors.verticalCenter: parent.verticalCenter
            variant: "ghost"
            size: "small"
            label: row.screen.text("app.call_screen.swap")
            onClicked: row.screen.otherCalls.act(row.value, "switch")
        }
        TarnIconButton {
            objectName: "waiting-end-answer-" + row.value
            visible: row.waiting
            anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.more
            tooltip: row.screen.t("app.call.end_and_answer")
            onClicked: row.screen.otherCalls.act(row.value, "end-answer")
        }
        CallActionButton {
            objectName: "waiting-decline-" + row.value
            visible: row.waiting
            compact: true
            size: 48
            kind: "hangup"
            icon: 0xE138
            label: row.screen.text("app.phone.decline")
            onClicked: row.screen.otherCalls.act(row.value, "decline")
        }
        CallActionButton {
            objectName: "waiting-hold-answer-" + row.value
            visible: row.waiting
            compact: true
            size: 48
            kind: "answer"
            icon: TarnIcons.phone
            label: row.screen.t("app.call.hold_and_answer")
            onClicked: row.screen.otherCalls.act(row.value, "hold-answer")
        }
    }
}
