pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Recents
import Tarn.Shell

// Home tab "keypad": with room for both, the keypad (400 wide) beside the recents; else the
// keypad alone.
Item {
    id: keypad
    property var home: null
    property var tab: ({})
    readonly property int rev: Shell.textRevision
    readonly property bool split: KeypadLayout.splits(width)

    TarnSplitPane {
        objectName: "shell-keypad-split"
        visible: keypad.split
        anchors.fill: parent
        sideWidth: 400
        side: TarnPartSlot { fillsWidth: true; fillsHeight: true; sourceComponent: keypad.split ? pad : null }
        detail: Item {
            objectName: "keypad-recents"
            TarnPartSlot { anchors.fill: parent; fillsWidth: true; fillsHeight: true; sourceComponent: keypad.split ? recents : null }
        }
    }
    KeypadPageFrame {
        objectName: "shell-keypad-page"
        visible: !keypad.split
        anchors.fill: parent
        page: keypad.split ? null : pad
    }
    Component {
        id: pad
        DialPad {}
    }
    Component {
        id: recents
        CallsHubList {}
    }
}
