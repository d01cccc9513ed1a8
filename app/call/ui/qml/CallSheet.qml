import QtQuick
import Tarn.Design

// The frame of an in-call sheet: a scrim over the call screen and a panel from the bottom, at
// most 560 wide and `maxHeightShare` of the window high. Esc or a tap on the scrim closes it;
// it takes the keyboard when it opens so that its first control is one Tab away.
FocusScope {
    id: sheet
    property var screen: null
    property string title: ""
    property string sheetKey: ""
    property real maxHeightShare: 0.9
    default property alias content: column.data
    anchors.fill: parent
    Keys.onEscapePressed: (e) => { e.accepted = true; screen.closeSheet() }
    Component.onCompleted: forceActiveFocus()

    Rectangle {
        objectName: "call-sheet-scrim"
        anchors.fill: parent
        color: "#66000000"
        MouseArea { anchors.fill: parent; onClicked: sheet.screen.closeSheet() }
    }
    Rectangle {
        objectName: sheet.sheetKey
        width: Math.min(parent.width, 560)
        height: Math.min(parent.height * sheet.maxHeightShare, flick.contentHeight + 32)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        radius: 20
        color: TarnTokens.surfaceElevated
        border.color: TarnTokens.border
        MouseArea { anchors.fill: parent }
        Flickable {
            id: flick
            anchors.fill: parent
            anchors.margins: 16
            contentHeight: column.implicitHeight
            clip: true
            Column {
                id: column
                width: flick.width
                spacing: 12
                TarnLabel {
                    objectName: sheet.sheetKey + "-title"
                    width: parent.width
                    visible: sheet.title !== ""
                    text: sheet.title
                    textStyle: "title"
                    horizontalAlignment: Text.AlignHCenter
                    Accessible.role: Accessible.Heading
                }
            }
        }
    }
}
