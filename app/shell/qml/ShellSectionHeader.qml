import QtQuick
import Tarn.Design

// The head of a main section: a 48 px row (an optional 48 px leading room, then the trailing
// view and the action at the end) above the section's title, which wraps to four lines.
Item {
    id: header
    property string title: ""
    property bool leadingSpace: false
    // What the row shows at its end: the trailing view (the header's children) and the action.
    default property alias trailing: trailingSlot.data
    property alias action: actionSlot.data
    property real sideInset: 16
    property real titleInset: 24
    readonly property bool hasTrailing: header.shownWidth(trailingSlot) > 0
    readonly property bool hasAction: header.shownWidth(actionSlot) > 0
    // The extent of a slot's shown children (a hidden action takes no room).
    function shownWidth(slot) {
        let w = 0
        for (let i = 0; i < slot.children.length; ++i)
            if (slot.children[i].visible) w = Math.max(w, slot.children[i].x + slot.children[i].width)
        return w
    }
    function shownHeight(slot) {
        let h = 0
        for (let i = 0; i < slot.children.length; ++i)
            if (slot.children[i].visible) h = Math.max(h, slot.children[i].y + slot.children[i].height)
        return h
    }
    implicitHeight: 48 + titleLabel.height + 8
    height: implicitHeight

    Item {
        id: bar
        objectName: "shell-section-bar"
        width: header.width
        height: 48
        Item {
            objectName: "shell-section-leading"
            visible: header.leadingSpace
            width: header.leadingSpace ? 48 : 0
            height: 48
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: header.sideInset
            anchors.verticalCenter: parent.verticalCenter
            Item {
                id: trailingSlot
                width: header.shownWidth(trailingSlot)
                height: header.shownHeight(trailingSlot)
                anchors.verticalCenter: parent.verticalCenter
            }
            Item {
                width: header.hasTrailing && header.hasAction ? 8 : 0
                height: 1
            }
            Item {
                id: actionSlot
                width: header.shownWidth(actionSlot)
                height: header.shownHeight(actionSlot)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    TarnLabel {
        id: titleLabel
        objectName: "shell-title"
        x: header.titleInset
        y: bar.height
        width: Math.max(0, header.width - 2 * header.titleInset)
        text: header.title
        textStyle: "largeTitle"
        wrapMode: Text.Wrap
        maximumLineCount: 4
        elide: Text.ElideRight
        Accessible.role: Accessible.Heading
        Accessible.name: header.title
    }
}
