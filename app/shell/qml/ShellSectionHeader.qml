import QtQuick
import Tarn.Design

// The head of a main section: a 48 px row (an optional 48 px leading room, then the trailing
// view and the action at the end) above the section's title, which wraps to four lines.
Item {
    id: header
    property string title: ""
    property bool leadingSpace: false
    // Items placed in the row; each is taken into the header when set.
    property Item trailing: null
    property Item action: null
    property real sideInset: 16
    property real titleInset: 24
    implicitHeight: 48 + titleLabel.height + 8
    height: implicitHeight

    readonly property bool hasTrailing: header.trailing !== null && header.trailing.visible
    readonly property bool hasAction: header.action !== null && header.action.visible
    onTrailingChanged: if (header.trailing) header.trailing.parent = trailingSlot
    onActionChanged: if (header.action) header.action.parent = actionSlot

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
                width: header.hasTrailing ? header.trailing.width : 0
                height: header.hasTrailing ? header.trailing.height : 0
                anchors.verticalCenter: parent.verticalCenter
            }
            Item {
                width: header.hasTrailing && header.hasAction ? 8 : 0
                height: 1
            }
            Item {
                id: actionSlot
                width: header.hasAction ? header.action.width : 0
                height: header.hasAction ? header.action.height : 0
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
