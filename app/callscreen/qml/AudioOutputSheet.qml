pragma ComponentBehavior: Bound
import QtQuick

// Where the call's audio plays: one row per output, the current one checked.
CallSheet {
    id: sheet
    sheetKey: "audio-output-sheet"
    maxHeightShare: 0.5625
    title: screen ? screen.t("app.call.audio_output") : ""
    Repeater {
        model: sheet.screen.sheetRows
        CallSheetRow {
            required rowKey
            required label
            required detail
            required icon
            required selected
            check: true
            onChosen: sheet.screen.chooseRow(rowKey)
        }
    }
}
