import QtQuick
import Tarn.Design

// A further call by number, or a parked call picked up by its code: the calls in progress go on
// hold, then the number is dialled (while the line is ready).
CallSheet {
    id: sheet
    sheetKey: "add-keypad-sheet"
    maxHeightShare: 1.0
    title: screen ? screen.t("app.call.add_call") : ""
    Keys.onPressed: (e) => {
        if (e.text.length === 1 && "0123456789*#+".indexOf(e.text) >= 0) {
            e.accepted = true
            sheet.screen.sheets.sendKey(e.text, false)
        } else if (e.key === Qt.Key_Return || e.key === Qt.Key_Enter) {
            e.accepted = true
            sheet.screen.sheets.addSelectedCalls()
        }
    }
    TarnLabel {
        objectName: "add-keypad-number"
        width: parent.width
        height: 36
        text: sheet.screen.sheets.addQuery
        textStyle: "dialNumber"
        horizontalAlignment: Text.AlignHCenter
    }
    KeypadGrid {
        width: parent.width
        screen: sheet.screen
        keyPrefix: "add-key"
        windowHeight: sheet.height
        onDigit: (key) => sheet.screen.sheets.sendKey(key, false)
    }
    CallActionButton {
        objectName: "add-keypad-call"
        anchors.horizontalCenter: parent.horizontalCenter
        kind: "answer"
        icon: TarnIcons.phone
        label: sheet.screen.text("app.call_add.dial", { "number": sheet.screen.sheets.addQuery })
        enabled: sheet.screen.sheets.addQuery !== "" && sheet.screen.sheets.lineReady
        onClicked: sheet.screen.sheets.addSelectedCalls()
    }
    // A parked call picked up by its orbit rather than its code.
    TarnButton {
        objectName: "add-keypad-unpark"
        anchors.horizontalCenter: parent.horizontalCenter
        variant: "ghost"
        size: "small"
        label: sheet.screen.t("app.call.unpark.title")
        enabled: sheet.screen.sheets.lineReady
        onClicked: sheet.screen.sheets.openSheet("unpark")
    }
}
