import QtQuick
import QtQuick.Controls
import Tarn

// The chooser of the screen or window to share, while the state asks for a choice.
Popup {
    id: picker
    property var video: null
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape
    // Opened and closed by the state; Escape closes it as "no choice".
    readonly property bool wanted: video !== null && video.pickerOpen
    onWantedChanged: wanted ? open() : close()
    onClosed: if (video && video.pickerOpen) video.closePicker()
    padding: 0
    background: Item {}
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.45) }
    contentItem: TarnDialog {
        objectName: "screen-share-picker"
        width: 488
        title: picker.video ? picker.video.text("app.call.video.choose_source") : ""
        content: Component {
            Column {
                spacing: 12
                TarnSegmented {
                    visible: picker.video.pickerTabs
                    width: 440
                    options: [{ "key": "screens", "value": false, "label": picker.video.text("app.call.video.share_screens_tab") },
                              { "key": "windows", "value": true, "label": picker.video.text("app.call.video.share_windows_tab") }]
                    selected: picker.video.pickerWindows
                    onChanged: (value) => picker.video.showPickerWindows(value)
                }
                GridView {
                    objectName: "screen-share-sources"
                    width: 440
                    height: 360
                    clip: true
                    cellWidth: (440 + 8) / 3
                    cellHeight: (cellWidth - 8) / 1.2 + 8
                    model: picker.video.pickerSources
                    delegate: Item {
                        required property string rowKey
                        required property string name
                        required property bool isWindow
                        required property bool selected
                        width: GridView.view.cellWidth
                        height: GridView.view.cellHeight
                        ScreenShareSourceTile {
                            width: parent.width - 8
                            height: parent.height - 8
                            sourceId: rowKey
                            name: parent.name
                            isWindow: parent.isWindow
                            selected: parent.selected
                            onTapped: picker.video.selectSource(rowKey)
                        }
                    }
                }
            }
        }
        actions: [
            TarnButton {
                objectName: "screen-share-close"
                variant: "secondary"
                label: picker.video ? picker.video.text("app.call.close") : ""
                onClicked: picker.video.closePicker()
            },
            TarnButton {
                objectName: "screen-share-confirm"
                variant: "primary"
                enabled: picker.video && picker.video.pickerCanConfirm
                label: picker.video ? picker.video.text("app.call.video.share_confirm") : ""
                onClicked: picker.video.confirmSource()
            }
        ]
    }
}
