import QtQuick
import Tarn.Design

// The in-call keypad: every key goes out at once as its own tone; the keys sent so far show
// above the pad. Typed digits, * and # send too while the sheet has the keyboard.
CallSheet {
    id: sheet
    sheetKey: "dtmf-sheet"
    maxHeightShare: 1.0
    Keys.onPressed: (e) => {
        if (e.text.length === 1 && "0123456789*#".indexOf(e.text) >= 0) {
            e.accepted = true
            sheet.screen.sheets.sendKey(e.text, false)
        }
    }

    TarnLabel {
        objectName: "dtmf-display"
        width: parent.width
        height: 36
        text: sheet.screen.sheets.sentDigits
        textStyle: "dialNumber"
        horizontalAlignment: Text.AlignHCenter
        Accessible.name: sheet.screen.t("app.call.dtmf_sent") + " " + sheet.screen.sheets.sentDigits
    }
    KeypadGrid {
        width: parent.width
        screen: sheet.screen
        keyPrefix: "dtmf"
        windowHeight: sheet.height
        onDigit: (key) => sheet.screen.sheets.sendKey(key, false)
        onLongPress: (key) => sheet.screen.sheets.sendKey(key, true)
    }
    TarnButton {
        objectName: "dtmf-close"
        anchors.horizontalCenter: parent.horizontalCenter
        variant: "ghost"
        label: sheet.screen.t("app.call.close")
        onClicked: sheet.screen.sheets.closeSheet()
    }
}
