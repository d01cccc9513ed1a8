import QtQuick
import Tarn.Design

// The frame of an in-call sheet: a scrim over the call screen and the shared sheet frame from
// the bottom, at most 560 wide and `maxHeightShare` of the window high. Esc or a tap on the
// scrim closes it; it takes the keyboard when it opens so that its first control is one Tab
// away.
FocusScope {
    id: sheet
    property var screen: null
    property string title: ""
    property string sheetKey: ""
    property real maxHeightShare: 0.9
    default property alias content: column.data
    anchors.fill: parent
    Keys.onEscapePressed: (e) => { e.accepted = true; screen.sheets.closeSheet() }
    Component.onCompleted: forceActiveFocus()

    Rectangle {
        objectName: "call-sheet-scrim"
        anchors.fill: parent
        color: "#66000000"
        MouseArea { anchors.fill: parent; onClicked: sheet.screen.sheets.closeSheet() }
    }
    Item {
        objectName: sheet.sheetKey
        width: Math.min(parent.width, 560)
        height: Math.min(parent.height * sheet.maxHeightShare, frame.implicitHeight)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        MouseArea { anchors.fill: parent }
        TarnSheetFrame {
            id: frame
            anchors.fill: parent
            glass: true
            title: sheet.title
            contentHeight: column.implicitHeight
            Flickable {
                id: flick
                anchors.fill: parent
                contentHeight: column.implicitHeight
                clip: true
                Column {
                    id: column
                    width: flick.width
                    spacing: 12
                }
            }
        }
    }
}
