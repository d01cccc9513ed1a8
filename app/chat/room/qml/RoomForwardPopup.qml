pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B

// The forward sheet, made each time it opens (it reads the chats and colleagues then).
B.Popup {
    id: forwardPopup
    objectName: "chat-forward-popup"
    property var messageIds: []
    property QtObject screen: null
    property Item restoreFocus: null
    // Whether the messages went, and the toast's text key with its values.
    signal done(bool ok, string key, var values)
    function show(ids) {
        forwardPopup.messageIds = ids
        forwardPopup.open()
    }
    modal: true
    focus: true
    width: Math.min(560, (parent ? parent.width : 560) - 32)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0
    padding: 0
    background: Item {}
    onClosed: if (forwardPopup.restoreFocus) forwardPopup.restoreFocus.forceActiveFocus()
    Column {
        width: forwardPopup.availableWidth
        Repeater {
            model: forwardPopup.opened ? 1 : 0
            delegate: ForwardSheet {
                width: forwardPopup.availableWidth
                messageIds: forwardPopup.messageIds
                screen: forwardPopup.screen
                onCancelled: forwardPopup.close()
                onDone: (ok, key, values) => { forwardPopup.close(); forwardPopup.done(ok, key, values) }
            }
        }
    }
}
