import QtQuick
import Tarn.Design

// The list/detail layout: the list alone below the breakpoint (no scope), else list and
// detail side by side. Rows reach the state through `scope` (null when narrow).
Item {
    id: split
    objectName: "tarn-split-view"
    property Component list: null
    property real listWidth: 360
    property bool listOnlyInPortrait: false
    property string defaultId: ""
    property Component defaultBuilder: null
    property int emptyIcon: TarnIcons.inbox
    property string emptyTitle: ""
    property string emptyHint: ""
    property real windowWidth: Window.window ? Window.window.width : width
    property real windowHeight: Window.window ? Window.window.height : height
    readonly property splitLayout layout: TarnRules.splitLayout(windowWidth, windowHeight, width, listWidth, listOnlyInPortrait)
    readonly property bool wide: layout.split
    readonly property bool defaultApplies: !state_.userChose && defaultBuilder !== null
    // SplitViewScope: the state when wide, null otherwise.
    readonly property SplitViewState scope: wide ? state_ : null
    readonly property string selectedId: defaultApplies ? defaultId : state_.selectedId
    readonly property Component detailComponent: state_.detail !== null ? state_.detail : (defaultApplies ? defaultBuilder : null)
    function isSelected(id) { return wide && selectedId === id }

    SplitViewState {
        id: state_
        hasDefaultBuilder: split.defaultBuilder !== null
    }
    TarnPartSlot {
        id: listLoader
        objectName: "tarn-split-list"
        fillsWidth: true
        fillsHeight: true
        sourceComponent: split.list
        width: split.wide ? split.layout.listWidth : split.width
        height: split.height
    }
    Rectangle { visible: split.wide; x: listLoader.width; width: 0.5; height: split.height; color: TarnTokens.border; objectName: "tarn-split-divider" }
    Item {
        objectName: "tarn-split-detail"
        visible: split.wide
        x: listLoader.width + 0.5
        width: split.width - x
        height: split.height
        clip: true
        TarnPartSlot {
            id: detailLoader
            anchors.fill: parent
            fillsWidth: true
            fillsHeight: true
            active: split.wide
            // A new id builds a fresh subtree.
            property string builtFor: split.selectedId
            onBuiltForChanged: { if (active) { active = false; active = Qt.binding(() => split.wide) } }
            sourceComponent: split.detailComponent
        }
        TarnEmptyState {
            visible: split.detailComponent === null
            anchors.fill: parent
            icon: split.emptyIcon
            title: split.emptyTitle
            message: split.emptyHint
        }
    }
}
