pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// The twelve-key telephone pad. Key sizes come from the space it gets and the window height
// (the screen state's rule); it reports taps and long presses and sends nothing itself.
Column {
    id: grid
    property var screen: null
    property string keyPrefix: "dtmf"
    property real windowHeight: 800
    signal digit(string key)
    signal longPress(string key)
    readonly property var sizes: screen ? screen.sheets.keypadSizes(width, windowHeight) : ({ "key": 76, "sideGap": 12, "rowGap": 4 })
    readonly property var rows: [["1", ""], ["2", "ABC"], ["3", "DEF"], ["4", "GHI"], ["5", "JKL"], ["6", "MNO"],
                                 ["7", "PQRS"], ["8", "TUV"], ["9", "WXYZ"], ["*", ""], ["0", "+"], ["#", ""]]
    Repeater {
        model: 4
        Row {
            id: row
            required property int index
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            topPadding: grid.sizes.rowGap
            bottomPadding: grid.sizes.rowGap
            scale: Math.min(1, grid.width / Math.max(1, implicitWidth))
            Repeater {
                model: grid.rows.slice(row.index * 3, row.index * 3 + 3)
                Item {
                    id: keyCell
                    required property var modelData
                    width: grid.sizes.key + 2 * grid.sizes.sideGap
                    height: grid.sizes.key
                    TarnDialKey {
                        objectName: grid.keyPrefix + "-" + keyCell.modelData[0]
                        anchors.centerIn: parent
                        label: keyCell.modelData[0]
                        letters: keyCell.modelData[1]
                        diameter: grid.sizes.key
                        hasLongPress: true
                        onTapped: grid.digit(keyCell.modelData[0])
                        onLongPressed: grid.longPress(keyCell.modelData[0])
                    }
                }
            }
        }
    }
}
