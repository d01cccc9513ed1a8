import QtQuick
import Tarn.Design

// The consoles' detail-page frame (the supervisor's and the administrator's): a title bar (a
// heading of at most two lines, a back button, the actions at its trailing end), then the body
// at most `maxWidth` wide, top centre; the full width on a narrow window.
Item {
    id: page
    property string title: ""
    property real maxWidth: 720
    property string backName: "console-detail-back"
    property string backTip: ""
    property alias actions: actionRow.children
    default property alias body: holder.data
    readonly property Item contentArea: holder
    signal back()
    function focusBack() { backButton.forceActiveFocus() }
    // Esc is this page's way back while the keyboard is in it (the console's own Esc yields).
    readonly property bool takesEscape: page.visible
    Keys.onEscapePressed: page.back()

    Rectangle { anchors.fill: parent; color: TarnTokens.background }
    Item {
        id: bar
        width: parent.width
        height: Math.max(56, heading.implicitHeight + 16)
        TarnIconButton {
            id: backButton
            objectName: page.backName
            x: 8; anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.chevronLeft
            tooltip: page.backTip
            onClicked: page.back()
        }
        TarnLabel {
            id: heading
            objectName: page.objectName === "" ? "" : page.objectName + "-title"
            anchors.left: backButton.right; anchors.leftMargin: 8
            anchors.right: actionRow.left; anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: page.title
            textStyle: "headline"
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: page.title
        }
        Row {
            id: actionRow
            anchors.right: parent.right; anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
        }
        Rectangle { y: parent.height - 1; width: parent.width; height: 1; color: TarnTokens.border }
    }
    Item {
        id: holder
        y: bar.height
        width: Math.min(page.width, page.maxWidth)
        x: (page.width - width) / 2
        height: page.height - bar.height
    }
}
