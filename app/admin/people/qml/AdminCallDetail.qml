pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// One call of the history: its recorded fields, then its SIP trace (with the audit right).
Item {
    id: view
    objectName: "admin-call-detail-page"
    required property AdminCallDetailState detail
    property bool showBack: false
    signal closed()
    signal eventOpened(string id)
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, view.rev, args === undefined ? {} : args) }
    function it(key) { return view.t("app.admin_insight." + key) }
    Keys.onEscapePressed: view.closed()

    Flickable {
        objectName: "admin-call-detail"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        Column {
            id: column
            width: Math.min(720, view.width - 32)
            x: (view.width - width) / 2
            y: 12
            spacing: 12
            TarnButton {
                objectName: "admin-call-back"
                visible: view.showBack
                variant: "ghost"
                icon: TarnIcons.chevronLeft
                label: view.t("app.me.back_to_me")
                Accessible.name: label
                onClicked: view.closed()
            }
            TarnLabel { textStyle: "title"; text: view.it("call_title"); Accessible.role: Accessible.Heading; Accessible.name: text }
            TarnCard {
                width: parent.width
                Column {
                    width: parent.width
                    spacing: 8
                    Row {
                        width: parent.width
                        spacing: 8
                        TarnLabel {
                            objectName: "admin-call-header"
                            width: parent.width - pill.width - 8
                            textStyle: "title"
                            wrapMode: Text.Wrap
                            text: view.detail.header
                        }
                        TarnStatusPill {
                            id: pill
                            text: view.it("history_result_" + view.detail.result)
                            tone: view.detail.result === "answered" ? "available" : "missed"
                        }
                    }
                    AdminValueLines { width: parent.width; lines: view.detail.fields; keyPrefix: "admin-call-field-" }
                }
            }
            TarnLabel { textStyle: "title"; text: view.it("sip_title"); Accessible.role: Accessible.Heading; Accessible.name: text }
            TarnLabel {
                objectName: "admin-sip-hidden"
                visible: view.detail.sipPhase === "hidden"
                width: parent.width; wrapMode: Text.Wrap
                color: TarnTokens.textSecondary
                text: view.it("sip_needs_audit")
            }
            TarnSpinner { visible: view.detail.sipPhase === "loading" }
            TarnLabel {
                objectName: "admin-sip-error"
                visible: view.detail.sipPhase === "error"
                width: parent.width; wrapMode: Text.Wrap
                color: TarnTokens.dangerText
                text: view.t(view.detail.sipErrorKey)
            }
            TarnLabel {
                objectName: "admin-sip-none"
                visible: view.detail.sipPhase === "none"
                width: parent.width; wrapMode: Text.Wrap
                color: TarnTokens.textSecondary
                text: view.it("sip_none")
            }
            Repeater {
                model: view.detail.events
                delegate: TarnCard {
                    id: card
                    required property string eventId
                    required property string eventTitle
                    required property bool danger
                    required property string meta
                    required property string velkCause
                    required property string causeLine
                    objectName: "admin-sip-" + eventId
                    width: column.width
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: eventTitle + ", " + meta
                    Accessible.onPressAction: view.eventOpened(eventId)
                    Keys.onReturnPressed: view.eventOpened(eventId)
                    Keys.onSpacePressed: view.eventOpened(eventId)
                    TarnFocusRing {}
                    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: view.eventOpened(card.eventId) }
                    Column {
                        width: parent.width
                        spacing: 4
                        Row {
                            width: parent.width
                            TarnLabel {
                                width: parent.width - 22
                                font.family: "monospace"
                                color: card.danger ? TarnTokens.dangerText : TarnTokens.textPrimary
                                text: card.eventTitle
                            }
                            TarnIcon { code: TarnIcons.chevronRight; size: 18 }
                        }
                        TarnLabel { width: parent.width; textStyle: "caption"; color: TarnTokens.textSecondary; text: card.meta }
                        AdminSipCauseChip { visible: card.velkCause !== ""; chipKey: "admin-sip-cause-" + card.eventId; code: card.velkCause }
                        TarnLabel {
                            objectName: "admin-sip-reason-" + card.eventId
                            visible: card.causeLine !== ""
                            textStyle: "caption"
                            color: TarnTokens.textSecondary
                            text: card.causeLine
                        }
                    }
                }
            }
        }
    }
}
