pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Chat
import Tarn.Design

// The room's Drive picker: a search of the user's Google Drive through the server, the files
// found, and Send, which posts the chosen one into the room as a card and closes the picker.
// While the Google link is known to be unusable the connect hint stands in for the search.
// The keyboard starts in the search; Tab walks the files (Space or Return selects) and Send.
B.Popup {
    id: popup
    objectName: "chat-drive-popup"
    property DriveFilePickerState sheet: null
    parent: T.Overlay.overlay
    width: parent ? parent.width : 560
    height: parent ? parent.height : 600
    modal: true
    focus: true
    padding: 0
    dim: false
    closePolicy: B.Popup.CloseOnEscape
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    onAboutToShow: if (popup.sheet) popup.sheet.open()
    onClosed: if (popup.sheet) popup.sheet.close()
    readonly property bool searchShown: popup.sheet !== null
        && (popup.sheet.linkState !== "unusable" || popup.sheet.problemKey !== "")
    Connections {
        target: popup.sheet
        function onDone() { popup.close() }
    }
    TarnDialog {
        objectName: "chat-drive-sheet"
        width: Math.min(560, popup.width)
        height: popup.height
        anchors.horizontalCenter: parent.horizontalCenter
        title: Texts.t("app.chat_google.drive_title")
        content: Component {
            Column {
                id: form
                width: parent ? parent.width : 400
                spacing: 8
                TarnTextField {
                    id: search
                    visible: popup.searchShown
                    width: form.width
                    inputKey: "chat-drive-search"
                    label: Texts.t("app.chat_google.search")
                    text: popup.sheet ? popup.sheet.query : ""
                    onEdited: (text) => popup.sheet.query = text
                    Component.onCompleted: search.input.forceActiveFocus()
                    // Each opening starts here (the form is built once, at the first).
                    Connections {
                        target: popup
                        function onOpened() { search.input.forceActiveFocus() }
                    }
                }
                GoogleConnectPanel {
                    objectName: "chat-drive-connect"
                    visible: !popup.searchShown && popup.sheet !== null
                    width: form.width
                    hintKey: popup.sheet ? popup.sheet.connectHintKey : ""
                    installId: popup.sheet ? popup.sheet.installId : ""
                    stillNotConnected: popup.sheet !== null && popup.sheet.stillNotConnected
                    onCheck: popup.sheet.recheck()
                    onStatusStale: popup.sheet.recheck()
                }
                TarnLabel {
                    objectName: "chat-drive-none"
                    visible: popup.searchShown && popup.sheet.noneFound
                    color: TarnTokens.textSecondary
                    text: Texts.t("app.chat_google.none")
                }
                ListView {
                    id: files
                    objectName: "chat-drive-files"
                    visible: popup.searchShown
                    width: form.width
                    height: Math.min(contentHeight, popup.height / 2)
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: popup.sheet ? popup.sheet.rows : null
                    delegate: TarnListTile {
                        id: row
                        required property string fileId
                        required property string name
                        required property string kindKey
                        required property bool selected
                        objectName: "chat-drive-file-" + row.fileId
                        width: files.width
                        title: row.name
                        subtitle: Texts.t(row.kindKey)
                        tappable: popup.sheet !== null && !popup.sheet.sending
                        leading: Component {
                            TarnIcon {
                                code: TarnIcons.check
                                size: 20
                                color: row.selected ? TarnTokens.accent : TarnTokens.border
                            }
                        }
                        onTapped: popup.sheet.select(row.fileId)
                    }
                }
                TarnLabel {
                    objectName: "chat-drive-access"
                    visible: popup.searchShown && popup.sheet.selectedAccessKey !== ""
                    width: form.width
                    wrapMode: Text.Wrap
                    color: TarnTokens.textSecondary
                    text: popup.sheet && popup.sheet.selectedAccessKey !== ""
                        ? Texts.t(popup.sheet.selectedAccessKey, { "domain": popup.sheet.selectedDomain }) : ""
                }
                TarnLabel {
                    objectName: "chat-drive-problem"
                    visible: popup.sheet !== null && popup.sheet.problemKey !== ""
                    width: form.width
                    wrapMode: Text.Wrap
                    color: TarnTokens.dangerText
                    text: popup.sheet && popup.sheet.problemKey !== "" ? Texts.t(popup.sheet.problemKey) : ""
                }
            }
        }
        actions: [
            TarnButton {
                objectName: "chat-drive-cancel"
                variant: "ghost"
                label: Texts.t("app.chat.cancel")
                onClicked: popup.close()
            },
            TarnButton {
                objectName: "chat-drive-send"
                label: Texts.t("app.chat_google.send")
                enabled: popup.sheet !== null && popup.sheet.canSend
                loading: popup.sheet !== null && popup.sheet.sending
                onClicked: popup.sheet.send(Texts.t("app.chat_google.open"), Texts.t(popup.sheet.selectedKindKey),
                                            Texts.t(popup.sheet.selectedAccessKey, { "domain": popup.sheet.selectedDomain }))
            }
        ]
    }
}
