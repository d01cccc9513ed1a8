import QtQuick
import Tarn.Design
import Tarn.Registry

// Under an answer that proposes changes: how many steps, the first one's summary, and the
// server's web console to review them in (the chat itself applies nothing).
Rectangle {
    id: card
    objectName: "copilot-proposal-" + changeSetId
    property string changeSetId: ""
    property int count: 0
    property string summary: ""
    property string consoleUrl: ""
    signal notOpened()
    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: TarnTokens.surfaceElevated
    border.width: 1
    border.color: TarnTokens.border
    Accessible.role: Accessible.Grouping
    Accessible.name: title.text + (card.summary !== "" ? ", " + card.summary : "")
    Column {
        id: column
        x: 12; y: 12
        width: card.width - 24
        spacing: 8
        Row {
            spacing: 8
            TarnIcon { code: TarnIcons.settings; color: TarnTokens.accent; size: 18; anchors.verticalCenter: parent.verticalCenter }
            TarnLabel {
                id: title
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.t("app.copilot.proposal_title", { count: card.count })
                textStyle: "label"
            }
        }
        TarnLabel {
            objectName: "copilot-proposal-summary"
            visible: card.summary !== ""
            width: parent.width
            text: card.summary
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TarnTokens.textSecondary
        }
        TarnButton {
            objectName: "copilot-open-console"
            label: Texts.t("app.copilot.open_console")
            Accessible.name: label
            onClicked: if (!ShellServices.openExternalLink(card.consoleUrl)) card.notOpened()
        }
    }
}
