pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Design

// A modal sheet over the window for the people and status pages: a title, a scrolling column
// of content and a close button. Escape closes it; the focus goes to its first control.
B.Popup {
    id: sheet
    property string title: ""
    property string closeTooltip: ""
    default property alias content: body.data
    parent: T.Overlay.overlay
    width: parent ? parent.width : 480
    height: parent ? parent.height : 600
    modal: true
    focus: true
    dim: false
    padding: 0
    closePolicy: B.Popup.CloseOnEscape
    background: Rectangle { color: TarnTokens.alpha("#000000", 0.4) }
    onOpened: body.forceActiveFocus()
    contentItem: sheet.frame
    // Built outside the deferred content item, so the ids inside resolve at once.
    readonly property Item frame: Item {
        MouseArea { anchors.fill: parent; onClicked: sheet.close() }
        Rectangle {
            id: box
            width: Math.min(480, sheet.width - 32)
            height: Math.min(head.height + body.implicitHeight + 32, sheet.height - 48)
            anchors.centerIn: parent
            radius: 20
            color: TarnTokens.surfaceElevated
            MouseArea { anchors.fill: parent }
            Item {
                id: head
                width: parent.width
                height: 56
                TarnLabel {
                    x: 20
                    width: parent.width - 72
                    anchors.verticalCenter: parent.verticalCenter
                    text: sheet.title
                    textStyle: "title"
                    elide: Text.ElideRight
                }
                TarnIconButton {
                    objectName: "sheet-close"
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    icon: TarnIcons.close
                    tooltip: sheet.closeTooltip
                    onClicked: sheet.close()
                }
            }
            Flickable {
                y: head.height
                x: 16
                width: parent.width - 32
                height: parent.height - head.height - 16
                contentHeight: body.implicitHeight
                clip: true
                Column {
                    id: body
                    width: parent.width
                    spacing: 12
                    focus: true
                }
            }
        }
    }
}
