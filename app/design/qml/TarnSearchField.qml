import QtQuick
import Tarn.Design

// The header of a list: optional caption, the search input with a trailing button, and a
// bottom view (usually a filter bar).
Column {
    id: header
    property string hint: ""
    property string inputKey: ""
    property string clearTooltip: "Clear"
    property string caption: ""
    property Component trailing: null
    // `bottom` is taken by Item's anchor lines.
    property Component bottomView: null
    signal changed(string text)
    width: 360
    topPadding: 12
    bottomPadding: 8
    TarnLabel {
        visible: header.caption !== ""
        x: 16; width: header.width - 32
        text: header.caption
        textStyle: "caption"
        color: TarnTokens.textSecondary
        bottomPadding: 12
        height: implicitHeight
    }
    Item {
        id: row
        visible: header.hint !== "" || header.trailing !== null
        x: 16
        width: header.width - 32
        height: Math.max(input.visible ? input.height : 0, trail.height)
        TarnSearchInput {
            id: input
            visible: header.hint !== ""
            width: row.width - (trail.active ? trail.width + 8 : 0)
            anchors.verticalCenter: parent.verticalCenter
            hint: header.hint
            fieldKey: header.inputKey
            clearTooltip: header.clearTooltip
            onChanged: (t) => header.changed(t)
        }
        TarnPartSlot { id: trail; active: header.trailing !== null; sourceComponent: header.trailing; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter }
    }
    Item { width: 1; height: row.visible && header.bottomView !== null ? 8 : 0 }
    TarnPartSlot { width: header.width; fillsWidth: true; active: header.bottomView !== null; sourceComponent: header.bottomView }
}
