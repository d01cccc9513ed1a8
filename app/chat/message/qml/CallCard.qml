import QtQuick
import Tarn.Design
import Tarn.Registry

// A call started from the room: running or ended, its length, and Join while it runs.
Rectangle {
    id: card
    property var deco: ({})
    property int rev: ShellServices.textRevision
    function tr(key: string, args): string { return ShellServices.text(key, card.rev, args || {}) }
    // Join is offered while the call runs and the room can join it.
    property bool joinOffered: true
    signal join()
    objectName: "chat-call-card-" + (deco.id || "")
    implicitWidth: callRow.implicitWidth + 16
    implicitHeight: callRow.implicitHeight + 16
    radius: 8
    color: TarnTokens.fill
    Row {
        id: callRow
        x: 8; y: 8
        spacing: 8
        TarnIcon {
            anchors.verticalCenter: parent.verticalCenter
            code: card.deco.video ? TarnIcons.video : TarnIcons.phone
            size: 18
            color: card.deco.ended ? TarnTokens.textSecondary : TarnTokens.successText
        }
        TarnLabel {
            anchors.verticalCenter: parent.verticalCenter
            text: card.deco.text ? card.tr(card.deco.text.key, card.deco.text.args) : ""
        }
        TarnButton {
            visible: card.deco.canJoin === true && card.joinOffered
            objectName: "chat-call-join-" + (card.deco.id || "")
            size: "small"
            label: card.tr("app.chat_collab.call_join")
            onClicked: card.join()
        }
    }
}
