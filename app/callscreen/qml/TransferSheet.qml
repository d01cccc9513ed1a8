pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// Transfer: a number typed for a blind transfer, or another connected call to join this one to.
CallSheet {
    id: sheet
    sheetKey: "transfer-sheet"
    maxHeightShare: 1.0
    title: screen ? screen.t("app.call.transfer.title") : ""

    TarnTextField {
        id: target
        width: parent.width
        label: sheet.screen.t("app.call.transfer.target")
        inputKey: "transfer-target"
        tabularFigures: true
        text: sheet.screen.sheets.transferTarget
        focus: true
        onEdited: (value) => { text = sheet.screen.sheets.setTransferTarget(value) }
        onSubmitted: sheet.screen.sheets.transferBlind()
        Component.onCompleted: if (input) input.forceActiveFocus()
    }
    TarnButton {
        objectName: "transfer-blind"
        width: parent.width
        expand: true
        variant: "primary"
        label: sheet.screen.t("app.call.transfer.blind")
        enabled: sheet.screen.sheets.blindAvailable
        onClicked: sheet.screen.sheets.transferBlind()
    }
    Repeater {
        model: sheet.screen.sheets.rows
        TarnButton {
            id: choice
            required property string rowKey
            required property bool rowEnabled
            required label
            objectName: rowKey
            width: sheet && parent && sheet.width > 0 ? parent.width : 0
            expand: true
            variant: "secondary"
            enabled: rowEnabled
            onClicked: sheet.screen.sheets.chooseRow(choice.rowKey)
        }
    }
    TarnLabel {
        objectName: "transfer-unavailable"
        width: parent.width
        visible: sheet.screen.sheets.transferUnavailable
        text: sheet.screen.t("app.call.unavailable")
        horizontalAlignment: Text.AlignHCenter
        color: TarnTokens.textSecondary
    }
}
