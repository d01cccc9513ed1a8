pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// Moving the call to another of the user's devices: one row per device, the last move's note.
CallSheet {
    id: sheet
    sheetKey: "handover-sheet"
    maxHeightShare: 0.5625
    readonly property var move: screen ? screen.sheets.moveSheet : null
    title: screen ? screen.text("app.handover.move_title") : ""
    TarnLabel {
        width: parent.width
        text: sheet.screen.text("app.handover.move_hint")
        horizontalAlignment: Text.AlignHCenter
        color: TarnTokens.textSecondary
        maximumLineCount: 3
    }
    TarnSpinner {
        visible: sheet.move !== null && sheet.move.loading
        anchors.horizontalCenter: parent.horizontalCenter
    }
    TarnLabel {
        objectName: "handover-no-devices"
        visible: sheet.move !== null && !sheet.move.loading && targets.count === 0
        width: parent.width
        text: sheet.screen.text(sheet.move && sheet.move.loadFailed ? "app.handover.failed" : "app.handover.no_devices")
        horizontalAlignment: Text.AlignHCenter
    }
    Repeater {
        id: targets
        model: sheet.move ? sheet.move.devices : null
        CallSheetRow {
            required property string deviceId
            required property string deviceName
            rowKey: "handover-target-" + deviceId
            objectName: "handover-target-" + deviceId
            icon: 0xE163
            label: deviceName
            usable: sheet.move !== null && sheet.move.movingDeviceId === ""
            onChosen: sheet.move.moveTo(deviceId)
        }
    }
    TarnLabel {
        objectName: "handover-note"
        visible: sheet.move !== null && sheet.move.noteKey !== ""
        width: parent.width
        text: sheet.move ? sheet.screen.text(sheet.move.noteKey, { "device": sheet.move.noteDevice }) : ""
        horizontalAlignment: Text.AlignHCenter
        color: TarnTokens.textSecondary
        maximumLineCount: 3
    }
}
