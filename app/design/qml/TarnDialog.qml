import QtQuick
import Tarn

// The confirmation and input dialog: title, content and a row of actions that stack (last on
// top) when they do not fit. Shown by its caller over a scrim.
Item {
    id: dialog
    objectName: "tarn-dialog"
    property string title: ""
    property Component content: null
    property list<Item> actions
    readonly property bool stacked: {
        let w = 0
        for (let i = 0; i < actions.length; ++i) w += actions[i].implicitWidth
        return w + 8 * Math.max(0, actions.length - 1) > box.width - 32
    }
    implicitWidth: 440
    implicitHeight: box.height + 48
    Rectangle {
        id: box
        width: Math.min(440, dialog.width - 32)
        height: col.implicitHeight
        anchors.centerIn: parent
        radius: 20
        color: TarnTokens.surfaceElevated
        Column {
            id: col
            width: parent.width
            Item { width: 1; height: 20 }
            TarnLabel {
                x: 20; width: parent.width - 40
                text: dialog.title
                textStyle: "title"
                maximumLineCount: 3
            }
            Item { width: 1; height: 8 + 8 }
            Loader { x: 20; width: parent.width - 40; sourceComponent: dialog.content; active: dialog.content !== null }
            Item { width: 1; height: 16 }
            Item {
                x: 16
                width: parent.width - 32
                height: dialog.stacked ? stack.implicitHeight : actionRow.implicitHeight
                Row {
                    id: actionRow
                    visible: !dialog.stacked
                    anchors.right: parent.right
                    spacing: 8
                    children: dialog.stacked ? [] : dialog.actions
                }
                Column {
                    id: stack
                    visible: dialog.stacked
                    anchors.right: parent.right
                    spacing: 8
                    children: dialog.stacked ? Array.from(dialog.actions).reverse() : []
                }
            }
            Item { width: 1; height: 16 }
        }
    }
}
