pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tarn.Design

// The chooser of the screen or window to share, while the state asks for a choice.
Popup {
    id: picker
    property var video: null
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape
    // Opened and closed by the state; Escape closes it as "no choice".
    readonly property bool wanted: video !== null && video.share.pickerOpen
    onWantedChanged: wanted ? open() : close()
    onClosed: if (video && video.share.pickerOpen) video.share.closePicker()
    // Three source tiles a row.
    readonly property real cellWidth: (440 + 8) / 3
    readonly property real cellHeight: (cellWidth - 8) / 1.2 + 8
    padding: 0
    background: Item {}
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.45) }
    width: box.width
    height: box.height
    // Laid out as the design system's dialog (title, content, actions) but drawn here: that
    // dialog makes its content through a loader, which cannot make this file's bound components.
    Rectangle {
        id: box
        objectName: "screen-share-picker"
        width: 480
        height: column.implicitHeight
        radius: 20
        color: TarnTokens.surfaceElevated
        Accessible.role: Accessible.Dialog
        Accessible.name: heading.text
        Column {
            id: column
            x: 20
            width: parent.width - 40
            topPadding: 20
            bottomPadding: 16
            TarnLabel {
                id: heading
                width: parent.width
                text: picker.video ? picker.video.text("app.call.video.choose_source") : ""
                textStyle: "title"
                maximumLineCount: 3
            }
            Item { width: 1; height: 16 }
            TarnSegmented {
                visible: picker.video !== null && picker.video.share.pickerTabs
                width: parent.width
                options: picker.video ? [{ "key": "screens", "value": false, "label": picker.video.text("app.call.video.share_screens_tab") },
                                         { "key": "windows", "value": true, "label": picker.video.text("app.call.video.share_windows_tab") }] : []
                selected: picker.video ? picker.video.share.pickerWindows : false
                onChanged: (value) => picker.video.share.showPickerWindows(value)
            }
            Item { width: 1; height: 12; visible: picker.video !== null && picker.video.share.pickerTabs }
            GridView {
                objectName: "screen-share-sources"
                width: parent.width
                height: 360
                clip: true
                cellWidth: picker.cellWidth
                cellHeight: picker.cellHeight
                model: picker.video ? picker.video.share.pickerSources : null
                delegate: Item {
                    id: source
                    required property string rowKey
                    required property string name
                    required property bool isWindow
                    required property bool selected
                    width: picker.cellWidth
                    height: picker.cellHeight
                    ScreenShareSourceTile {
                        width: parent.width - 8
                        height: parent.height - 8
                        sourceId: source.rowKey
                        name: source.name
                        isWindow: source.isWindow
                        selected: source.selected
                        onTapped: picker.video.share.selectSource(source.rowKey)
                    }
                }
            }
            Item { width: 1; height: 16 }
            Row {
                anchors.right: parent.right
                spacing: 8
                TarnButton {
                    objectName: "screen-share-close"
                    variant: "secondary"
                    label: picker.video ? picker.video.text("app.call.close") : ""
                    onClicked: picker.video.share.closePicker()
                }
                TarnButton {
                    objectName: "screen-share-confirm"
                    variant: "primary"
                    enabled: picker.video !== null && picker.video.share.pickerCanConfirm
                    label: picker.video ? picker.video.text("app.call.video.share_confirm") : ""
                    onClicked: picker.video.share.confirmSource()
                }
            }
        }
    }
}
