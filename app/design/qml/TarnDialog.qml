import QtQuick
import Tarn.Design

// The confirmation and input dialog: title, content and a row of actions that stack (last on
// top) when they do not fit. Shown by its caller over a scrim.
Item {
    id: dialog
    objectName: "tarn-dialog"
    property string title: ""
    property Component content: null
    property list<Item> actions
    // Set by layoutActions, not bound: a binding over the actions' implicit widths is asked again
    // while a label lays itself out during the read, which Qt reports as a binding loop.
    property bool stacked: false
    property real actionsHeight: 0
    // The actions laid out again when one changes its size (a label that arrives later).
    property var followed: []
    property bool laying: false
    property bool askedAgain: false
    // The content is made when the dialog first shows, and kept: most of a page's dialogs are
    // never opened.
    property bool shown_: false
    onVisibleChanged: if (visible) shown_ = true
    onActionsChanged: layoutActions()
    Component.onCompleted: layoutActions()
    // A size that changes while the actions are placed asks for one more pass, not a nested one.
    function layoutActions() {
        if (laying) {
            askedAgain = true
            return
        }
        laying = true
        for (let pass = 0; pass < 3; ++pass) {
            askedAgain = false
            placeActions()
            if (!askedAgain)
                break
        }
        laying = false
    }
    function placeActions() {
        let w = 0
        for (let k = 0; k < actions.length; ++k) w += actions[k].implicitWidth
        stacked = w + 8 * Math.max(0, actions.length - 1) > box.width - 32
        let y = 0, x = actionBox.width, h = 0
        for (let i = 0; i < actions.length; ++i) {
            const a = actions[actions.length - 1 - i]
            a.parent = actionBox
            if (followed.indexOf(a) < 0) {
                followed.push(a)
                a.widthChanged.connect(dialog.layoutActions)
                a.heightChanged.connect(dialog.layoutActions)
                a.implicitWidthChanged.connect(dialog.layoutActions)
            }
            if (stacked) {
                a.x = actionBox.width - a.width
                a.y = y
                y += a.height + 8
                h = y - 8
            } else {
                x -= a.width
                a.x = x
                x -= 8
                h = Math.max(h, a.height)
            }
        }
        if (!stacked)
            for (let j = 0; j < actions.length; ++j) actions[j].y = (h - actions[j].height) / 2
        actionsHeight = h
    }
    implicitWidth: 440
    implicitHeight: box.height + 48
    Accessible.role: Accessible.Dialog
    Accessible.name: title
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
            // Title inset 20, 20, 20, 8; content inset 20, 8, 20, 16; actions 16, 0, 16, 16.
            Item { width: 1; height: 8 }
            Item { width: 1; height: 8; visible: dialog.content !== null }
            TarnPartSlot {
                x: 20
                width: parent.width - 40
                fillsWidth: true
                sourceComponent: dialog.content
                active: dialog.content !== null && (dialog.visible || dialog.shown_)
                visible: active
            }
            Item { width: 1; height: 16; visible: dialog.content !== null }
            // Actions in one row at the end when they fit, else stacked 8 apart, last on top.
            Item {
                id: actionBox
                objectName: "tarn-dialog-actions"
                x: 16
                width: parent.width - 32
                height: dialog.actionsHeight
                onWidthChanged: dialog.layoutActions()
            }
            Item { width: 1; height: 16 }
        }
    }
}
