import QtQuick
import Tarn.Design
import Tarn.Registry

// A shared contact: avatar, name, numbers and e-mail, with Call and Message.
Column {
    id: card
    property var contact: ({})
    property int rev: ShellServices.textRevision
    function tr(key: string, args): string { return ShellServices.text(key, card.rev, args || {}) }
    signal call(string number)
    signal message(string userId)
    objectName: "chat-contact-" + (contact.messageId || "")
    width: 260
    spacing: 8
    Accessible.role: Accessible.Grouping
    Accessible.name: card.tr("app.chat_share.card_label", { name: card.contact.name || "" })
    Row {
        spacing: 8
        TarnAvatar { name: card.contact.name || ""; size: 40 }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: card.width - 48
            TarnLabel { width: parent.width; textStyle: "headline"; maximumLineCount: 2; wrapMode: Text.Wrap; text: card.contact.name || "" }
            Repeater {
                model: card.contact.details || []
                delegate: TarnLabel { required property string modelData; textStyle: "caption"; color: TarnTokens.textSecondary; text: modelData }
            }
        }
    }
    Flow {
        width: parent.width
        spacing: 8
        visible: (card.contact.dial || "") !== "" || card.contact.canMessage === true
        TarnButton {
            visible: (card.contact.dial || "") !== ""
            objectName: "chat-contact-call-" + (card.contact.messageId || "")
            variant: "secondary"; size: "small"; icon: TarnIcons.phone
            label: card.tr("app.chat_share.call")
            onClicked: card.call(card.contact.dial)
        }
        TarnButton {
            visible: card.contact.canMessage === true
            objectName: "chat-contact-message-" + (card.contact.messageId || "")
            variant: "secondary"; size: "small"; icon: TarnIcons.message
            label: card.tr("app.chat_share.message")
            onClicked: card.message(card.contact.userId)
        }
    }
}
