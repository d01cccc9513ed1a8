import QtQuick
import Tarn.Design

// One cell of the tray's grids: a GIF or sticker picture (contain for stickers, cover for GIFs),
// a placeholder while a page loads, the create tile of the own stickers, or an image-off mark
// when the picture cannot be shown. A tap picks it, a long press holds it.
Rectangle {
    id: cell
    property string picture: ""
    property bool fit: false
    // A provider's GIF (a data URL from the app's HTTP client) plays; other pictures are still.
    property bool animated: false
    property bool empty: false
    property bool broken: false
    property bool plus: false
    property string caption: ""
    property bool focused: false
    property string label: ""
    property string hint: ""
    signal picked()
    signal held()
    function pick() { cell.picked() }
    function hold() { cell.held() }
    radius: 8
    color: cell.fit && !cell.empty && !cell.plus ? "transparent" : TarnTokens.fill
    border.width: cell.focused ? 2 : 0
    border.color: TarnTokens.focusRing
    Accessible.role: Accessible.Button
    Accessible.name: cell.label
    Accessible.description: cell.hint
    Accessible.onPressAction: cell.picked()

    AnimatedImage {
        id: image
        anchors.fill: parent
        anchors.margins: 2
        visible: cell.animated && cell.picture !== "" && status !== Image.Error
        fillMode: cell.fit ? Image.PreserveAspectFit : Image.PreserveAspectCrop
        source: cell.animated ? cell.picture : ""
    }
    Image {
        id: still
        anchors.fill: parent
        anchors.margins: 2
        visible: !cell.animated && cell.picture !== "" && status !== Image.Error
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        source: !cell.animated ? cell.picture : ""
    }
    TarnIcon {
        anchors.centerIn: parent
        visible: cell.broken || (cell.picture !== "" && (image.status === Image.Error || still.status === Image.Error))
                 || (!cell.empty && !cell.plus && cell.picture === "" && !cell.fit)
        code: TarnIcons.error
        size: 20
        color: TarnTokens.textTertiary
    }
    Column {
        anchors.centerIn: parent
        visible: cell.plus
        spacing: 2
        TarnIcon { anchors.horizontalCenter: parent.horizontalCenter; code: TarnIcons.plus; size: 24; color: TarnTokens.accentText }
        TarnLabel { anchors.horizontalCenter: parent.horizontalCenter; textStyle: "caption"; text: cell.caption }
    }
    TapHandler {
        onTapped: cell.picked()
        onLongPressed: cell.held()
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: cell.held()
    }
}
