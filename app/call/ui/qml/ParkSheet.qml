pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// Park: the orbits the call can go on, each with the code that parks it there.
CallSheet {
    id: sheet
    sheetKey: "park-sheet"
    maxHeightShare: 1.0
    title: screen ? screen.t("app.call.park.title") : ""
    TarnLabel {
        width: parent.width
        text: sheet.screen.t("app.call.park.hint")
        horizontalAlignment: Text.AlignHCenter
        color: TarnTokens.textSecondary
        maximumLineCount: 3
    }
    Flow {
        width: parent.width
        spacing: 8
        Repeater {
            model: sheet.screen.sheetRows
            TarnButton {
                id: orbit
                required property string rowKey
                required label
                objectName: rowKey
                variant: "secondary"
                onClicked: sheet.screen.chooseRow(orbit.rowKey)
            }
        }
    }
}
