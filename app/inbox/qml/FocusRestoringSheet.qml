pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Design

// A modal sheet over a screen whose text field may hold the keyboard: the field loses the focus
// while the sheet is open and gets it back when the sheet closes with a result `accepts` takes
// (none given: any). At most `maxWidth` wide (560 when none or infinite); the full height when
// `tall`, else 56.25 % of it; with `fitContent`, as high as its content within that.
B.Popup {
    id: sheet
    property Item focusItem: null
    property var accepts: null
    property real maxWidth: 0
    property bool tall: false
    property bool fitContent: false
    // What the sheet closed with (set by `finish`).
    property var result: undefined
    property bool hadFocus: false
    signal finished(var result)
    readonly property real widthLimit: sheet.maxWidth > 0 && isFinite(sheet.maxWidth) ? sheet.maxWidth : 560
    modal: true
    focus: true
    width: Math.min(sheet.widthLimit, (parent ? parent.width : 560) - 16)
    readonly property real heightLimit: (parent ? parent.height : 600) * (sheet.tall ? 1.0 : 0.5625) - 16
    height: sheet.fitContent ? Math.min(sheet.implicitHeight, sheet.heightLimit) : sheet.heightLimit
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 8 : 0
    padding: 16
    background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.color: TarnTokens.border }
    function show() {
        sheet.result = undefined
        sheet.hadFocus = sheet.focusItem !== null && sheet.focusItem.activeFocus
        sheet.open()
    }
    function finish(value) {
        sheet.result = value
        sheet.close()
    }
    onClosed: {
        const r = sheet.result
        if (sheet.hadFocus && sheet.focusItem && (sheet.accepts === null || sheet.accepts(r))) sheet.focusItem.forceActiveFocus()
        sheet.finished(r)
    }
}
