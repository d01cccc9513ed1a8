import QtQuick

// A tap that no control takes removes the keyboard focus from the focused field.
FocusScope {
    id: scope
    default property alias content: holder.data
    TapHandler {
        // Under the content: taps consumed by buttons and fields never reach it.
        onTapped: if (scope.Window.activeFocusItem) scope.forceActiveFocus()
    }
    Item { id: holder; anchors.fill: parent }
}
