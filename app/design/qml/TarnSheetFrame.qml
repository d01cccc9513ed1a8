import QtQuick
import Tarn.Design

// The frame of a bottom sheet. Padded: an optional title 16 above the content, 16 at the sides
// and 24 plus the bottom inset below. Glass: a grab handle above that, all of it on a glass
// surface (radius 28, shadow) inset 8 at the sides and below, its height changes animated.
// The owner sets contentHeight to what its content wants; the content fills what it is given.
Item {
    id: frame
    property string title: ""
    property bool padded: true
    property bool glass: false
    // What covers the window's bottom edge (an on-screen keyboard); none on a desktop.
    property real bottomInset: 0
    property real contentHeight: 0
    default property alias content: body.data

    readonly property real outer: frame.glass ? 8 : 0
    readonly property real handleBlock: frame.glass ? 8 + 5 + 8 : 0
    readonly property real side: frame.padded ? 16 : 0
    readonly property real below: frame.padded ? 24 + frame.bottomInset : 0
    readonly property real titleBlock: frame.padded && frame.title !== "" ? titleLabel.implicitHeight + 16 : 0
    readonly property real naturalHeight: frame.handleBlock + frame.titleBlock + frame.contentHeight + frame.below
                                          + frame.outer
    property real shownHeight: frame.naturalHeight
    // Only changes of a sheet in place are animated: the first size of a sheet that has just
    // come up (its rows arriving) is taken at once, so the slide in is not chased by it.
    property bool placed: false
    onVisibleChanged: if (!frame.visible) frame.placed = false
    Timer {
        interval: 250
        running: frame.glass && frame.visible && !frame.placed
        onTriggered: frame.placed = true
    }
    Behavior on shownHeight {
        enabled: frame.glass && frame.placed && !TarnTheme.reduceMotion
        NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
    }
    implicitHeight: frame.shownHeight

    TarnGlassSurface {
        objectName: "tarn-sheet-glass"
        visible: frame.glass
        anchors.fill: parent
        anchors.leftMargin: frame.outer
        anchors.rightMargin: frame.outer
        anchors.bottomMargin: frame.outer
        radius: 28
        shadow: true
        edge: "all"
        allowNative: true
    }
    Rectangle {
        objectName: "tarn-sheet-handle"
        visible: frame.glass
        y: 8
        anchors.horizontalCenter: parent.horizontalCenter
        width: 36
        height: 5
        radius: 2.5
        color: TarnTokens.borderStrong
    }
    TarnLabel {
        id: titleLabel
        objectName: "tarn-sheet-title"
        visible: frame.titleBlock > 0
        x: frame.outer + frame.side
        y: frame.handleBlock
        width: frame.width - 2 * (frame.outer + frame.side)
        text: frame.title
        textStyle: "title"
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
    }
    Item {
        id: body
        objectName: "tarn-sheet-body"
        x: frame.outer + frame.side
        y: frame.handleBlock + frame.titleBlock
        width: frame.width - 2 * (frame.outer + frame.side)
        height: Math.max(0, frame.height - y - frame.below - frame.outer)
        clip: true
    }
}
