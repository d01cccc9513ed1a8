pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// Equal segments on a rounded track with a sliding thumb under the selected one.
// options: [{key, value, label, count}]. The segments are made once per number of options: a
// new label or count (a badge arriving) updates them in place, so a press under way and the
// keyboard focus survive it.
Rectangle {
    id: seg
    property var options: []
    property var selected
    signal changed(var value)
    readonly property real segmentWidth: options.length > 0 ? (width - 4) / options.length : 0
    readonly property int thumbIndex: TarnRules.segmentedThumbIndex(options.map(o => o.value), selected)
    width: 320
    height: 36
    radius: 18
    color: TarnTokens.fill
    Rectangle {
        objectName: "tarn-segmented-thumb"
        visible: seg.thumbIndex >= 0
        x: 2 + Math.max(0, seg.thumbIndex) * seg.segmentWidth
        y: 2
        width: seg.segmentWidth
        height: seg.height - 4
        radius: height / 2
        color: TarnTheme.dark ? TarnTokens.fillStrong : TarnTokens.surface
        Behavior on x { NumberAnimation { duration: TarnTheme.reduceMotion ? 0 : 200; easing.type: Easing.Bezier; easing.bezierCurve: [0.2, 0, 0.2, 1, 1, 1] } }
        TarnShadow { anchors.fill: parent; anchors.margins: -48; z: -1; radius: parent.radius; shadows: [{ "colour": Qt.rgba(0, 0, 0, 20 / 255), "x": 0, "y": 1, "blur": 3 }] }
        GlassSheenPainter { anchors.fill: parent; visible: TarnTheme.liquid && !TarnTheme.highContrast; radius: parent.radius; dark: TarnTheme.dark }
    }
    // One Tab stop for the group (the selected segment); Left and Right pick the neighbour.
    function pick(i) {
        const n = options.length
        if (n === 0) return
        const to = (i + n) % n
        // The focus moves first: the segment that has it stays a Tab stop while focused.
        const s = segments.itemAt(to)
        if (s) s.forceActiveFocus(Qt.TabFocusReason)
        if (options[to].value !== selected) changed(options[to].value)
    }
    Row {
        x: 2; y: 2
        Accessible.role: Accessible.Grouping
        Repeater {
            id: segments
            model: seg.options.length
            Item {
                id: segment
                required property int index
                readonly property var modelData: seg.options[index] || ({})
                objectName: modelData.key !== undefined ? modelData.key : ""
                width: seg.segmentWidth
                height: seg.height - 4
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.label
                Accessible.checkable: true
                Accessible.checked: index === seg.thumbIndex
                Accessible.onPressAction: seg.pick(index)
                Accessible.onToggleAction: seg.pick(index)
                activeFocusOnTab: index === Math.max(0, seg.thumbIndex)
                Keys.onPressed: (e) => {
                    if (TarnFocus.activates(e.key)) seg.pick(index)
                    else if (e.key === Qt.Key_Left || e.key === Qt.Key_Up) seg.pick(index - 1)
                    else if (e.key === Qt.Key_Right || e.key === Qt.Key_Down) seg.pick(index + 1)
                    else return
                    e.accepted = true
                }
                TarnFocusRing { radius: height / 2 }
                // The label (cut by an ellipsis first), two spaces, then the count in badgeNumber.
                Row {
                    anchors.centerIn: parent
                    readonly property real room: parent.width - 8
                    TarnLabel {
                        id: segLabel
                        width: Math.min(implicitWidth, parent.room - (segCount.visible ? segCount.implicitWidth : 0))
                        text: segment.modelData.label
                        textStyle: "labelSmall"
                        maxScale: 1.3
                        color: segment.index === seg.thumbIndex ? TarnTokens.textPrimary : TarnTokens.textSecondary
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    TarnLabel {
                        id: segCount
                        visible: segment.modelData.count !== undefined && segment.modelData.count !== null && segment.modelData.count !== ""
                        text: visible ? "  " + segment.modelData.count : ""
                        textStyle: "badgeNumber"
                        maxScale: 1.3
                        color: TarnTokens.textTertiary
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: if (segment.modelData.value !== seg.selected) seg.changed(segment.modelData.value)
                }
            }
        }
    }
}
