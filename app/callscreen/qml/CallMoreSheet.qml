pragma ComponentBehavior: Bound
import QtQuick

// The less frequent actions on a connected call; choosing one closes the menu first.
CallSheet {
    id: sheet
    sheetKey: "call-more-sheet"
    title: screen ? screen.text("app.call_more.title") : ""
    Repeater {
        model: sheet.screen.sheets.rows
        CallSheetRow {
            required rowKey
            required label
            required icon
            required selected
            badge: sheet.screen.text("app.call_more.on")
            onChosen: sheet.screen.sheets.chooseRow(rowKey)
        }
    }
}
