pragma ComponentBehavior: Bound
import QtQuick

// The error state of a screen: an empty state with the alert icon and the message as its
// title, and a secondary retry button only when both a label and an action exist (`canRetry`
// stands for "onRetry given").
Item {
    id: panel
    property string message: ""
    property string retryLabel: "Retry"
    property bool canRetry: false
    property int icon: TarnIcons.error
    property string panelKey: "panel-error"
    property string retryKey: "panel-retry"
    property real bottomInset: 0
    property bool bounded: true
    signal retry()
    implicitWidth: empty.implicitWidth
    implicitHeight: empty.implicitHeight
    TarnEmptyState {
        id: empty
        objectName: panel.panelKey
        anchors.fill: parent
        icon: panel.icon
        title: panel.message
        bottomInset: panel.bottomInset
        bounded: panel.bounded
        action: panel.canRetry && panel.retryLabel !== "" ? retryButton : null
    }
    Component {
        id: retryButton
        TarnButton {
            objectName: panel.retryKey
            label: panel.retryLabel
            variant: "secondary"
            size: "regular"
            onClicked: panel.retry()
        }
    }
}
