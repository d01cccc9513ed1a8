import QtQuick
import Tarn

// The error state of a screen with a retry button (only when both a label and an action exist).
TarnEmptyState {
    id: panel
    objectName: "panel-error"
    property string retryLabel: "Retry"
    property bool canRetry: false
    property string retryKey: "panel-retry"
    signal retry()
    icon: TarnIcons.error
    action: canRetry && retryLabel !== "" ? retryButton : null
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
