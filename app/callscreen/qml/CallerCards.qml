import QtQuick
import Tarn.Call
import Tarn.Design

// Under the caller's name: what the company's systems know of the caller, the verification
// badge of an incoming caller and the note the AI agent attached to a call it hands over (4
// lines on the panel, a titled box of 12 in the body).
Column {
    id: cards
    property var screen: null
    property bool compact: false
    spacing: 8
    // The CRM screen pop, the issue-tracker pop and the customer panel for the number.
    CallerContextView {
        width: cards.width
        number: cards.screen.caller.remoteNumber
        outbound: cards.screen.caller.outbound
        phase: cards.screen.caller.callerPopPhase
        callId: cards.screen.call.callId
    }
    TarnBadge {
        objectName: cards.screen.caller.verification.key || "call-verstat"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: cards.screen.caller.verification.key !== ""
        label: cards.screen.caller.verification.text
        tone: cards.screen.caller.verification.tone
    }
    Item {
        objectName: "call-handover-note"
        visible: cards.screen.caller.handoverNote !== ""
        width: cards.compact ? cards.width : Math.min(cards.width, 420)
        height: noteBox.height
        anchors.horizontalCenter: parent.horizontalCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: cards.compact ? note.text : noteLabel.text
        Rectangle {
            anchors.fill: parent
            visible: !cards.compact
            radius: 8
            color: TarnTokens.surfaceElevated
        }
        Column {
            id: noteBox
            width: parent.width
            padding: cards.compact ? 0 : 12
            spacing: 4
            TarnLabel {
                id: noteLabel
                visible: !cards.compact
                width: parent.width - 24
                text: cards.screen.text("app.handover_note.label")
                textStyle: "overline"
            }
            TarnLabel {
                id: note
                objectName: "call-handover-note-text"
                width: parent.width - (cards.compact ? 0 : 24)
                text: cards.compact ? cards.screen.text("app.callslist.assistant", { "text": cards.screen.caller.handoverNote })
                                    : cards.screen.caller.handoverNote
                textFormat: Text.PlainText
                maximumLineCount: cards.compact ? 4 : 12
                horizontalAlignment: cards.compact ? Text.AlignHCenter : Text.AlignLeft
                color: cards.compact ? TarnTokens.textSecondary : TarnTokens.textPrimary
            }
        }
    }
}
