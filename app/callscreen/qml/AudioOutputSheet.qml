pragma ComponentBehavior: Bound
import QtQuick

// Where the call's audio plays: the audio output picker over the call's outputs.
CallSheet {
    id: sheet
    sheetKey: "audio-output-sheet"
    maxHeightShare: 0.5625
    title: screen ? screen.t("app.call.audio_output") : ""
    AudioOutputPicker {
        rows: sheet.screen.sheets.rows
        name: sheet.title
        onChosen: (rowKey) => sheet.screen.sheets.chooseRow(rowKey)
    }
}
