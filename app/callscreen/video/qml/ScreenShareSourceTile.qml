import QtQuick
import Tarn.Design

// One screen or window the user may share.
Rectangle {
    id: tile
    property string sourceId: ""
    property string name: ""
    property bool isWindow: false
    property bool selected: false
    signal tapped()
    objectName: "screen-share-source-" + sourceId
    radius: 10
    color: TarnTokens.surface
    border.width: selected ? 2 : 1
    border.color: selected ? TarnTokens.accent : TarnTokens.border
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: name
    Keys.onReturnPressed: tile.tapped()
    Keys.onSpacePressed: tile.tapped()
    Item {
        id: upper
        width: parent.width
        height: parent.height - label.height - 8
        TarnIcon { anchors.centerIn: parent; code: tile.isWindow ? 0xE42A : 0xE11D; size: 32; color: TarnTokens.textSecondary }
    }
    TarnLabel {
        id: label
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 4
        x: 6
        width: parent.width - 12
        text: tile.name
        textFormat: Text.PlainText
        textStyle: "overline"
        horizontalAlignment: Text.AlignHCenter
        maximumLineCount: 2
        elide: Text.ElideRight
        wrapMode: Text.Wrap
    }
    MouseArea { anchors.fill: parent; onClicked: tile.tapped() }
}
