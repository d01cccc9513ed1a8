import QtQuick
import Tarn.Design

// The keyboard focus ring of every shared control: drawn round its parent while `target` (the
// parent unless told otherwise) has the active focus; `offset` sets it that far outside.
Rectangle {
    id: ring
    objectName: "tarn-focus-ring"
    property Item target: parent
    property real offset: 0
    visible: target !== null && target.activeFocus
    anchors.fill: parent
    anchors.margins: -offset
    color: "transparent"
    border.width: 2
    border.color: TarnTokens.focusRing
}
