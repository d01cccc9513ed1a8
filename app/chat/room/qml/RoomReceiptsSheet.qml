pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Chat
import Tarn.Design

// Who has received and read an own message.
B.Popup {
    id: receiptsPopup
    objectName: "chat-receipts-popup"
    property ChatRoomScreenState screen: null
    property Item restoreFocus: null
    modal: true
    focus: true
    width: Math.min(560, (parent ? parent.width : 560) - 32)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, parent.height - implicitHeight - 16) : 0
    padding: 16
    onOpened: receiptsColumn.forceActiveFocus()
    onClosed: if (receiptsPopup.restoreFocus) receiptsPopup.restoreFocus.forceActiveFocus()
    background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.color: TarnTokens.border }
    Column {
        id: receiptsColumn
        objectName: "chat-receipts"
        width: receiptsPopup.availableWidth
        spacing: 4
        TarnLabel { textStyle: "headline"; text: Texts.t("app.chat_extras.info_title"); bottomPadding: 8 }
        Repeater {
            model: receiptsPopup.screen ? receiptsPopup.screen.actions.receipts : null
            delegate: TarnListTile {
                required property string userId
                required property string receiptName
                required property string lineKey
                required property var lineArgs
                objectName: "chat-receipt-" + userId
                width: receiptsColumn.width
                title: receiptName
                subtitle: Texts.t(lineKey, lineArgs)
                subtitleKey: "chat-receipt-" + userId + "-line"
            }
        }
    }
}
