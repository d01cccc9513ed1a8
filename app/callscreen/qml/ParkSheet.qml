pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// Park: the orbits the call can go on, each with the code that parks it there. Unpark (opened
// from the add-call keypad): the orbits that hold a parked call, each with its pick-up code.
CallSheet {
    id: sheet
    readonly property bool unparking: screen ? screen.sheets.sheet === "unpark" : false
    sheetKey: unparking ? "unpark-sheet" : "park-sheet"
    maxHeightShare: 1.0
    title: screen ? screen.t(unparking ? "app.call.unpark.title" : "app.call.park.title") : ""
    TarnLabel {
        width: parent.width
        text: sheet.screen.t(sheet.unparking ? "app.call.unpark.hint" : "app.call.park.hint")
        horizontalAlignment: Text.AlignHCenter
        color: TarnTokens.textSecondary
        maximumLineCount: 3
    }
    TarnLabel {
        objectName: "unpark-none"
        width: parent.width
        visible: sheet.unparking && sheet.screen.sheets.orbitsKnown && orbits.count === 0
        text: sheet.screen.t("app.call.unpark.empty")
        horizontalAlignment: Text.AlignHCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Flow {
        width: parent.width
        spacing: 8
        Repeater {
            id: orbits
            model: sheet.screen.sheets.rows
            TarnButton {
                id: orbit
                required property string rowKey
                required label
                objectName: rowKey
                variant: "secondary"
                onClicked: sheet.screen.sheets.chooseRow(orbit.rowKey)
            }
        }
    }
}
