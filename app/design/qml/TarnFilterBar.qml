pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// One filter chip per option ({value, label, key}); one line that scrolls sideways, or
// wrapped lines at large text.
Item {
    id: bar
    property var options: []
    property var selected
    signal changed(var value)
    readonly property bool wraps: TarnRules.filterBarWraps(TarnTheme.state)
    width: 360
    implicitHeight: wraps ? flow.implicitHeight : 36
    height: implicitHeight
    // A chip focused from the keyboard scrolls into view on the one-line bar.
    function reveal(chip) {
        if (wraps || chip.parent !== line) return
        const left = line.x + chip.x - 16, right = line.x + chip.x + chip.width + 16
        if (left < scroller.contentX) scroller.contentX = Math.max(0, left)
        else if (right > scroller.contentX + scroller.width) scroller.contentX = Math.max(0, Math.min(scroller.contentWidth - scroller.width, right - scroller.width))
    }
    Component {
        id: chipComp
        TarnFilterChip {
            id: filterChip
            required property var modelData
            onActiveFocusChanged: if (activeFocus) bar.reveal(filterChip)
            objectName: modelData.key !== undefined ? modelData.key : ""
            label: modelData.label
            selected: modelData.value === bar.selected
            onChanged: bar.changed(modelData.value)
        }
    }
    Flickable {
        id: scroller
        objectName: "tarn-filter-chips-scroll"
        visible: !bar.wraps
        anchors.fill: parent
        contentWidth: line.implicitWidth + 32
        flickableDirection: Flickable.HorizontalFlick
        interactive: contentWidth > width
        clip: true
        Row {
            id: line
            x: 16
            spacing: 8
            Repeater { model: bar.wraps ? [] : bar.options; delegate: chipComp }
        }
    }
    Flow {
        id: flow
        objectName: "tarn-filter-chips-wrap"
        visible: bar.wraps
        x: 16
        width: bar.width - 32
        spacing: 8
        Repeater { model: bar.wraps ? bar.options : []; delegate: chipComp }
    }
}
