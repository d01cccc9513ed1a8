pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// Animated placeholder rows, announced once with `semanticsLabel`.
Item {
    id: list
    property int rowCount: 6
    property bool withAvatar: true
    property string semanticsLabel: "Loading"
    property real phase
    readonly property color rowColour: TarnRules.skeletonColour(TarnTheme.state, phase)
    width: 360
    height: column.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: semanticsLabel
    SequentialAnimation on phase {
        running: !TarnTheme.reduceMotion && list.visible
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 1400 }
        NumberAnimation { from: 1; to: 0; duration: 1400 }
    }
    Column {
        id: column
        width: parent.width
        enabled: false
        Repeater {
            model: list.rowCount
            TarnSkeletonRow {
                required property int index
                width: column.width
                colour: list.rowColour
                avatar: list.withAvatar
                titleWidth: TarnRules.skeletonTitleFraction(index)
                subtitleWidth: TarnRules.skeletonSubtitleFraction(index)
                Accessible.ignored: true
            }
        }
    }
}
