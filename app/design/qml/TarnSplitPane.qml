import QtQuick
import Tarn.Design

// Side view in a box of `sideWidth`, a 0.5 hairline, then the detail taking the rest.
Item {
    id: pane
    property Item side: null
    property Item detail: null
    property real sideWidth: 360
    Item { id: sideBox; objectName: "tarn-split-side"; width: pane.sideWidth; height: pane.height; clip: true }
    Rectangle { objectName: "tarn-split-divider"; x: pane.sideWidth; width: 0.5; height: pane.height; color: TarnTokens.border }
    Item { id: detailBox; objectName: "tarn-split-detail"; x: pane.sideWidth + 0.5; width: pane.width - x; height: pane.height; clip: true }
    function place(item, box) { if (item) { item.parent = box; item.x = 0; item.y = 0; item.width = Qt.binding(() => box.width); item.height = Qt.binding(() => box.height) } }
    onSideChanged: place(side, sideBox)
    onDetailChanged: place(detail, detailBox)
    Component.onCompleted: { place(side, sideBox); place(detail, detailBox) }
}
