pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Chat

// The search of this room's messages, made each time it opens; a picked hit is scrolled to.
B.Popup {
    id: finderPopup
    objectName: "chat-finder-popup"
    property ChatRoomScreenState screen: null
    property string roomId: ""
    property Item restoreFocus: null
    modal: true
    focus: true
    width: Math.min(560, (parent ? parent.width : 560) - 32)
    x: parent ? (parent.width - width) / 2 : 0
    y: 16
    padding: 0
    background: Item {}
    onClosed: if (finderPopup.restoreFocus) finderPopup.restoreFocus.forceActiveFocus()
    Column {
        width: finderPopup.availableWidth
        Repeater {
            model: finderPopup.opened ? 1 : 0
            delegate: ChatFinderSheet {
                width: finderPopup.availableWidth
                roomId: finderPopup.roomId
                onCancelled: finderPopup.close()
                onChosen: (messageId) => { finderPopup.close(); finderPopup.screen.jump.to(messageId) }
            }
        }
    }
}
