pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Chat
import Tarn.Design

// Who may mention the whole room; a tap sets the rule and closes the sheet.
B.Popup {
    id: ruleSheet
    property ChatRoomScreenState screen: null
    property Item restoreFocus: null
    modal: true
    focus: true
    width: Math.min(560, (parent ? parent.width : 560) - 32)
    x: parent ? (parent.width - width) / 2 : 0
    y: 72
    padding: 16
    onOpened: { const first = ruleRows.itemAt(0); if (first) first.forceActiveFocus() }
    onClosed: if (ruleSheet.restoreFocus) ruleSheet.restoreFocus.forceActiveFocus()
    background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.color: TarnTokens.border }
    Column {
        id: ruleColumn
        objectName: "chat-mention-rule"
        width: ruleSheet.availableWidth
        spacing: 4
        TarnLabel { textStyle: "headline"; text: Texts.t("app.chat_collab.mention_rule"); bottomPadding: 8 }
        Repeater {
            id: ruleRows
            model: ["company", "everyone", "admins"]
            delegate: TarnListTile {
                id: ruleRow
                required property string modelData
                readonly property bool chosen: ruleSheet.screen !== null && ruleSheet.screen.mentions.rule === ruleRow.modelData
                objectName: "chat-mention-rule-" + ruleRow.modelData
                width: ruleColumn.width
                title: Texts.t("app.chat_collab.mention_rule_" + ruleRow.modelData)
                tappable: true
                leading: ruleMark
                Component {
                    id: ruleMark
                    Item {
                        implicitWidth: 22; implicitHeight: 22
                        TarnIcon {
                            anchors.centerIn: parent
                            visible: ruleRow.chosen
                            code: TarnIcons.check
                            color: TarnTokens.accentText
                        }
                        Rectangle {
                            anchors.centerIn: parent
                            visible: !ruleRow.chosen
                            width: 16; height: 16; radius: 8
                            color: "transparent"
                            border.color: TarnTokens.textTertiary
                            border.width: 1.5
                        }
                    }
                }
                Accessible.checked: ruleRow.chosen
                onTapped: { ruleSheet.close(); ruleSheet.screen.mentions.setRule(ruleRow.modelData) }
            }
        }
    }
}
