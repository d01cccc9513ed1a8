pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// A push-to-talk sheet from the bottom over a scrim: at most 720 wide and 85 % of the height,
// as tall as its content, scrolling beyond. Esc or a tap on the scrim closes it; it takes the
// keyboard when it opens (Tab walks its rows).
FocusScope {
    id: sheet
    property string sheetKey: ""
    property string title: ""
    property bool open: false
    default property alias content: column.data
    visible: sheet.open
    focus: sheet.open
    z: 100
    onOpenChanged: if (sheet.open) sheet.forceActiveFocus()
    // Esc closes it wherever the keyboard is (a page behind may keep a field focused).
    Shortcut {
        sequence: "Esc"
        enabled: sheet.open
        onActivated: sheet.open = false
    }
    Rectangle {
        objectName: sheet.sheetKey + "-scrim"
        anchors.fill: parent
        color: "#66000000"
        MouseArea { anchors.fill: parent; onClicked: sheet.open = false }
    }
    TarnSheetFrame {
        id: frame
        glass: true
        title: sheet.title
        width: Math.min(720, sheet.width)
        x: (sheet.width - width) / 2
        height: Math.min(sheet.height * 0.85, naturalHeight)
        y: sheet.height - height
        contentHeight: column.implicitHeight
        MouseArea { anchors.fill: parent }
        Flickable {
            id: flick
            anchors.fill: parent
            contentHeight: column.implicitHeight
            clip: true
            Column {
                id: column
                objectName: sheet.sheetKey
                width: flick.width
                spacing: 12
            }
        }
    }
}
