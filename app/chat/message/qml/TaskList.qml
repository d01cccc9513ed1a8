pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// Tasks made from the message in outside systems; one with a page opens it.
Column {
    id: list
    property var deco: ({})
    property var tr: function(key, args) { return key }
    signal openTask(string url)
    Repeater {
        model: list.deco.tasks || []
        delegate: Item {
            id: task
            required property var modelData
            objectName: "chat-task-" + modelData.id
            width: taskRow.implicitWidth
            height: taskRow.implicitHeight + 4
            Accessible.role: modelData.url !== "" ? Accessible.Link : Accessible.StaticText
            Accessible.name: taskText.text
            Row {
                id: taskRow
                y: 2
                spacing: 4
                TarnIcon { anchors.verticalCenter: parent.verticalCenter; code: TarnIcons.check; size: 14; color: TarnTokens.accent }
                TarnLabel {
                    id: taskText
                    anchors.verticalCenter: parent.verticalCenter
                    textStyle: "caption"
                    font.underline: task.modelData.url !== ""
                    color: task.modelData.url !== "" ? TarnTokens.accentText : TarnTokens.textPrimary
                    text: list.tr("app.chat_collab.task_created", { system: list.tr(task.modelData.system), key: task.modelData.ref })
                }
            }
            TapHandler {
                enabled: task.modelData.url !== ""
                onTapped: list.openTask(task.modelData.url)
            }
        }
    }
}
