pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Chat
import Tarn.Design

// Shares a colleague into the room as a contact card: a search over the company directory and
// the matching colleagues; picking one (pointer, or Return on the row) sends the card and
// closes the sheet. Escape or Cancel close it with nothing sent. The keyboard starts in the
// search; Tab walks the rows.
B.Popup {
    id: popup
    objectName: "chat-share-contact-popup"
    property ShareContactSheetState sheet: null
    // An item inside the window's overlay host, which shows the toasts (the popup itself sits
    // in the window's overlay, outside that host).
    property Item host: null
    parent: T.Overlay.overlay
    width: parent ? parent.width : 440
    height: parent ? parent.height : 600
    modal: true
    focus: true
    padding: 0
    dim: false
    closePolicy: B.Popup.CloseOnEscape
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    onAboutToShow: if (popup.sheet) { popup.sheet.start(); popup.sheet.reset() }
    Connections {
        target: popup.sheet
        function onDone() { popup.close() }
        function onToast(key: string) {
            TarnItems.showToast(popup.host, Texts.t(key), {})
        }
    }
    TarnDialog {
        objectName: "chat-share-contact"
        anchors.fill: parent
        title: Texts.t("app.chat_share.title")
        content: Component {
            Column {
                id: form
                width: parent ? parent.width : 400
                spacing: 8
                TarnTextField {
                    id: search
                    width: form.width
                    inputKey: "chat-share-search"
                    hint: Texts.t("app.chat_share.search")
                    text: popup.sheet ? popup.sheet.query : ""
                    onEdited: (text) => popup.sheet.query = text
                    Component.onCompleted: search.input.forceActiveFocus()
                }
                TarnLabel {
                    objectName: "chat-share-failed"
                    visible: popup.sheet !== null && popup.sheet.failed
                    width: form.width
                    wrapMode: Text.Wrap
                    color: TarnTokens.dangerText
                    text: Texts.t("app.chat_share.load_failed")
                }
                TarnSpinner {
                    visible: popup.sheet !== null && !popup.sheet.loaded && !popup.sheet.failed
                    anchors.horizontalCenter: parent.horizontalCenter
                }
                TarnLabel {
                    objectName: "chat-share-none"
                    visible: popup.sheet !== null && popup.sheet.loaded && !popup.sheet.failed && popup.sheet.count === 0
                    color: TarnTokens.textSecondary
                    text: Texts.t("app.chat_share.none")
                }
                ListView {
                    id: people
                    objectName: "chat-share-people"
                    visible: popup.sheet !== null && popup.sheet.count > 0
                    width: form.width
                    height: Math.min(contentHeight, popup.height / 2)
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: popup.sheet ? popup.sheet.rows : null
                    delegate: TarnListTile {
                        id: row
                        required property string userId
                        required property string name
                        required property string extension
                        objectName: "chat-share-user-" + row.userId
                        width: people.width
                        title: row.name
                        subtitle: row.extension
                        tappable: popup.sheet !== null && !popup.sheet.busy
                        leading: Component {
                            TarnAvatar { name: row.name; size: 36 }
                        }
                        onTapped: popup.sheet.share(row.userId)
                    }
                }
            }
        }
        actions: [
            TarnButton {
                objectName: "chat-share-cancel"
                variant: "ghost"
                label: Texts.t("app.chat.cancel")
                onClicked: popup.close()
            }
        ]
    }
}
