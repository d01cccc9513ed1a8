pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Chat
import Tarn.Design

// Whom a group room's call button rings: its conference and the members with an extension.
B.Popup {
    id: callSheet
    property ChatRoomScreenState screen: null
    modal: true
    focus: true
    width: Math.min(560, (parent ? parent.width : 560) - 32)
    x: parent ? (parent.width - width) / 2 : 0
    y: 72
    padding: 16
    onOpened: { const first = callRows.itemAt(0); if (first) first.forceActiveFocus() }
    background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.color: TarnTokens.border }
    Column {
        id: callColumn
        objectName: "chat-call-sheet"
        width: callSheet.availableWidth
        spacing: 4
        TarnLabel { textStyle: "headline"; text: Texts.t("app.chat_call.title"); bottomPadding: 8 }
        Repeater {
            id: callRows
            model: callSheet.screen ? callSheet.screen.calling.targets : null
            delegate: TarnListTile {
                required property string targetKey
                required property string targetKind
                required property string targetTitle
                required property string targetSubtitle
                required property string targetNumber
                objectName: targetKey
                width: callColumn.width
                title: targetKind === "conference"
                       ? Texts.t("app.chat_call.conference", { name: targetTitle, number: targetSubtitle })
                       : targetTitle
                subtitle: targetKind === "conference" ? "" : targetSubtitle
                tappable: true
                onTapped: { callSheet.close(); callSheet.screen.calling.dialNumber(targetNumber, false) }
            }
        }
    }
}
