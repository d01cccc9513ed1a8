import QtQuick
import Tarn.Design

// The line under a write that waits in the outbox: "waiting" (not interactive) or "not sent"
// (one button that retries). The text comes from the caller.
Item {
    id: line
    property string messageId: ""
    property bool failed: false
    property string text: ""
    signal retry()
    objectName: (failed ? "outbox-retry-" : "outbox-pending-") + messageId
    implicitWidth: row.implicitWidth
    implicitHeight: failed ? Math.max(44, row.implicitHeight) : row.implicitHeight
    width: implicitWidth
    height: implicitHeight
    Accessible.role: failed ? Accessible.Button : Accessible.StaticText
    Accessible.name: text
    Accessible.onPressAction: if (failed) line.retry()
    activeFocusOnTab: failed
    Keys.onPressed: (e) => { if (line.failed && TarnFocus.activates(e.key)) { e.accepted = true; line.retry() } }

    Row {
        id: row
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        TarnIcon {
            code: line.failed ? TarnIcons.warning : TarnIcons.clock
            size: 12
            color: line.failed ? TarnTokens.dangerText : TarnTokens.textSecondary
            anchors.verticalCenter: parent.verticalCenter
        }
        TarnLabel {
            text: line.text
            textStyle: "labelSmall"
            color: line.failed ? TarnTokens.dangerText : TarnTokens.textSecondary
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: line.failed
        cursorShape: line.failed ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: line.retry()
    }
    TarnFocusRing {}
}
