pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Chat
import Tarn.Design

// Shares a colleague, or an entry of the computer's address book, into the room as a contact
// card: a search over the chosen list and its matches; picking one (pointer, or Return on the
// row) sends the card and closes the sheet. The address book is read only once allowed here;
// without an address-book service its chip is not shown. Escape or Cancel close the sheet with
// nothing sent. The keyboard starts in the search; Tab walks the chips and the rows.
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
                Row {
                    objectName: "chat-share-chips"
                    spacing: 8
                    visible: popup.sheet !== null && popup.sheet.access !== "" && popup.sheet.access !== "unsupported"
                    TarnFilterChip {
                        objectName: "chat-share-colleagues"
                        label: Texts.t("app.chat_share.colleagues")
                        selected: popup.sheet !== null && !popup.sheet.phoneMode
                        onChanged: popup.sheet.phoneMode = false
                    }
                    TarnFilterChip {
                        objectName: "chat-share-phone"
                        label: Texts.t("app.chat_share.phone")
                        selected: popup.sheet !== null && popup.sheet.phoneMode
                        onChanged: popup.sheet.phoneMode = true
                    }
                }
                TarnTextField {
                    id: search
                    width: form.width
                    inputKey: "chat-share-search"
                    hint: Texts.t("app.chat_share.search")
                    text: popup.sheet ? popup.sheet.query : ""
                    onEdited: (text) => popup.sheet.query = text
                    Component.onCompleted: search.input.forceActiveFocus()
                }
                readonly property bool phone: popup.sheet !== null && popup.sheet.phoneMode
                readonly property bool asking: form.phone && popup.sheet.access === "notAsked"
                readonly property bool refused: form.phone && popup.sheet.access === "denied"
                readonly property bool listing: form.phone ? popup.sheet.access === "granted" && popup.sheet.deviceLoaded
                                                           : popup.sheet !== null && popup.sheet.loaded && !popup.sheet.failed
                TarnLabel {
                    objectName: "chat-share-ask-body"
                    visible: form.asking
                    width: form.width
                    wrapMode: Text.Wrap
                    text: Texts.t("app.chat_share.ask_body")
                }
                TarnButton {
                    objectName: "chat-share-allow"
                    visible: form.asking
                    label: Texts.t("app.chat_share.allow")
                    onClicked: popup.sheet.allowDeviceContacts()
                }
                TarnLabel {
                    objectName: "chat-share-denied"
                    visible: form.refused
                    width: form.width
                    wrapMode: Text.Wrap
                    color: TarnTokens.textSecondary
                    text: Texts.t("app.chat_share.denied")
                }
                TarnLabel {
                    objectName: "chat-share-failed"
                    visible: !form.phone && popup.sheet !== null && popup.sheet.failed
                    width: form.width
                    wrapMode: Text.Wrap
                    color: TarnTokens.dangerText
                    text: Texts.t("app.chat_share.load_failed")
                }
                TarnSpinner {
                    visible: popup.sheet !== null && !form.listing && !form.asking && !form.refused && !popup.sheet.failed
                    anchors.horizontalCenter: parent.horizontalCenter
                }
                TarnLabel {
                    objectName: "chat-share-none"
                    visible: form.listing && popup.sheet.count === 0
                    color: TarnTokens.textSecondary
                    text: Texts.t(form.phone ? "app.chat_share.none_here" : "app.chat_share.none")
                }
                ListView {
                    id: people
                    objectName: "chat-share-people"
                    visible: form.listing && popup.sheet.count > 0
                    width: form.width
                    height: Math.min(contentHeight, popup.height / 2)
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: popup.sheet ? popup.sheet.rows : null
                    delegate: TarnListTile {
                        id: row
                        required property string rowKey
                        required property string name
                        required property string detail
                        objectName: "chat-share-" + row.rowKey
                        width: people.width
                        title: row.name
                        subtitle: row.detail
                        tappable: popup.sheet !== null && !popup.sheet.busy
                        leading: Component {
                            TarnAvatar { name: row.name; size: 36 }
                        }
                        onTapped: popup.sheet.share(row.rowKey)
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
