pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design

// Above a room's composer: end-to-end trouble of this device. Takes no space without any.
Rectangle {
    id: line
    property string roomId: ""
    readonly property RoomE2eProblemState problems: RoomE2eProblemState { roomId: line.roomId }
    readonly property bool shown: line.problems.problem !== ""
    objectName: "chat-e2e-problem"
    visible: line.shown
    implicitHeight: line.shown ? Math.max(row.implicitHeight, 44) + 16 : 0
    height: implicitHeight
    color: TarnTokens.alpha(TarnTokens.danger, 0.12)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text

    Row {
        id: row
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 32
        spacing: 12
        TarnLabel {
            id: label
            objectName: "chat-e2e-problem-text"
            width: row.width - action.width - row.spacing
            anchors.verticalCenter: parent.verticalCenter
            maximumLineCount: 4
            textStyle: "caption"
            text: line.problems.problem === "save_failed" ? Texts.t("app.chat_e2e.save_failed", {})
                : line.problems.problem === "refused" ? Texts.t("app.chat_e2e.refused", {}) : ""
        }
        TarnButton {
            id: action
            objectName: "chat-e2e-problem-action"
            anchors.verticalCenter: parent.verticalCenter
            variant: "secondary"
            enabled: !line.problems.retrying
            label: line.problems.problem === "save_failed" ? Texts.t("app.chat_e2e.retry", {}) : Texts.t("app.chat_e2e.dismiss", {})
            onClicked: {
                if (line.problems.problem === "save_failed")
                    line.problems.retry()
                else
                    line.problems.dismiss()
            }
        }
    }
}
