import QtQuick
import Tarn

// A call besides the shown one: a call waiting (decline, hold and answer, end and answer) or
// another call (its state or hold time, and switch).
Rectangle {
    id: row
    property var screen: null
    readonly property bool waiting: model.kind === "waiting"
    objectName: model.rowKey
    height: Math.max(48, content.implicitHeight + 16)
    radius: 16
    color: waiting ? TarnTokens.surfaceElevated : TarnTokens.fill
    border.color: waiting ? TarnTokens.border : "transparent"
    Row {
        id: content
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 20
        spacing: 12
        TarnIcon {
            visible: !row.waiting
            code: model.icon
            size: 20
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            width: parent.width - actions.width - 44
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.Grouping
            Accessible.name: model.reason
            TarnLabel {
                width: parent.width
                text: row.waiting ? model.label : model.detail
                textFormat: Text.PlainText
                maximumLineCount: 2
                color: row.waiting ? TarnTokens.textPrimary : TarnTokens.textSecondary
            }
            TarnLabel {
                width: parent.width
                visible: row.waiting
                text: model.detail
                textFormat: Text.PlainText
                textStyle: "caption"
                color: TarnTokens.textSecondary
                maximumLineCount: 2
            }
        }
        Row {
            id: actions
            spacing: 8
            anchors.verticalCenter: parent.verticalCenter
            TarnButton {
                objectName: "switch-" + model.value
                visible: !row.waiting
                variant: "ghost"
                size: "small"
                label: row.screen.text("app.call_screen.swap")
                onClicked: row.screen.otherCallAction(model.value, "switch")
            }
            TarnButton {
                objectName: "waiting-end-answer-" + model.value
                visible: row.waiting
                variant: "ghost"
                size: "small"
                label: row.screen.t("app.call.end_and_answer")
                onClicked: row.screen.otherCallAction(model.value, "end-answer")
            }
            CallActionButton {
                objectName: "waiting-decline-" + model.value
                visible: row.waiting
                compact: true
                size: 48
                kind: "hangup"
                icon: 0xE138
                label: row.screen.text("app.phone.decline")
                onClicked: row.screen.otherCallAction(model.value, "decline")
            }
            CallActionButton {
                objectName: "waiting-hold-answer-" + model.value
                visible: row.waiting
                compact: true
                size: 48
                kind: "answer"
                icon: TarnIcons.phone
                label: row.screen.t("app.call.hold_and_answer")
                onClicked: row.screen.otherCallAction(model.value, "hold-answer")
            }
        }
    }
}
