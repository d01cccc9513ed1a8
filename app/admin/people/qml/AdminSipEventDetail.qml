pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// One SIP event: its title, cause and peer, then its request and responses (start line,
// headers, body), all as selectable plain text.
Rectangle {
    id: view
    objectName: "admin-sip-detail-page"
    required property SipEventDetailState event
    signal closed()
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, view.rev, args === undefined ? {} : args) }
    color: TarnTokens.background
    Keys.onEscapePressed: view.closed()
    onVisibleChanged: if (visible) back.forceActiveFocus()
    MouseArea { anchors.fill: parent }

    Flickable {
        objectName: "admin-sip-detail"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        Column {
            id: column
            width: Math.min(820, view.width - 32)
            x: (view.width - width) / 2
            y: 12
            spacing: 12
            TarnButton {
                id: back
                objectName: "admin-sip-back"
                variant: "ghost"
                icon: TarnIcons.chevronLeft
                label: view.t("app.me.back_to_me")
                Accessible.name: label
                onClicked: view.closed()
            }
            TarnLabel { textStyle: "caption"; color: TarnTokens.textSecondary; text: view.t("app.admin_insight.sip_title") }
            TarnLabel {
                objectName: "admin-sip-detail-title"
                width: parent.width
                textStyle: "title"
                wrapMode: Text.Wrap
                color: view.event.danger ? TarnTokens.dangerText : TarnTokens.textPrimary
                text: view.event.title
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            AdminSipCauseChip { visible: view.event.velkCause !== ""; chipKey: "admin-sip-detail-cause"; code: view.event.velkCause }
            TarnLabel {
                visible: view.event.peerLine !== ""
                textStyle: "caption"
                color: TarnTokens.textSecondary
                text: view.event.peerLine
            }
            TarnSpinner { visible: view.event.phase === "loading" }
            TarnLabel {
                objectName: "admin-sip-detail-error"
                visible: view.event.phase === "error"
                width: parent.width; wrapMode: Text.Wrap
                color: TarnTokens.dangerText
                text: view.t(view.event.errorKey)
            }
            Repeater {
                model: view.event.messages
                delegate: TarnCard {
                    id: card
                    required property bool outgoing
                    required property string startLine
                    required property bool danger
                    required property string headerLines
                    required property string body
                    required property int index
                    objectName: "admin-sip-message-" + index
                    width: column.width
                    Column {
                        width: parent.width
                        spacing: 6
                        Row {
                            spacing: 8
                            width: parent.width
                            TarnIcon { code: card.outgoing ? TarnIcons.phoneOutgoing : TarnIcons.phoneIncoming; size: 16 }
                            TarnLabel {
                                width: parent.width - 24
                                font.family: "monospace"
                                font.bold: true
                                wrapMode: Text.WrapAnywhere
                                color: card.danger ? TarnTokens.dangerText : TarnTokens.textPrimary
                                text: card.startLine
                            }
                        }
                        TextEdit {
                            width: parent.width
                            readOnly: true
                            selectByMouse: true
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.WrapAnywhere
                            font.family: "monospace"
                            color: TarnTokens.textPrimary
                            text: card.headerLines
                            Accessible.name: text
                        }
                        Rectangle { visible: card.body !== ""; width: parent.width; height: 0.5; color: TarnTokens.border }
                        TextEdit {
                            objectName: "admin-sip-message-body-" + card.index
                            visible: card.body !== ""
                            width: parent.width
                            readOnly: true
                            selectByMouse: true
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.WrapAnywhere
                            font.family: "monospace"
                            font.pixelSize: 12
                            color: TarnTokens.textPrimary
                            text: card.body
                            Accessible.name: text
                        }
                    }
                }
            }
        }
    }
}
