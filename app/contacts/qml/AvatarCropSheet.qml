pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Contacts
import Tarn.Design

// The crop screen of a new own photo, over the whole window: the picture under a square that
// the user drags (or moves with the arrows) and zooms (wheel, + and -, 0 back to the start);
// "Use photo" (or Return) hands the square on as the JPEG to upload, Escape leaves.
B.Popup {
    id: sheet
    signal cropped(var jpeg)
    parent: T.Overlay.overlay
    width: parent ? parent.width : 480
    height: parent ? parent.height : 600
    modal: true
    focus: true
    dim: false
    padding: 0
    closePolicy: B.Popup.CloseOnEscape
    background: Rectangle { color: TarnTokens.background }
    onOpened: frame.forceActiveFocus()
    onClosed: crop.close()
    contentItem: sheet.frame

    function openFor(file) {
        crop.open(file)
        sheet.open()
    }
    function use() {
        if (!crop.ready) return
        const jpeg = crop.take()
        if (jpeg.byteLength > 0) {
            sheet.close()
            sheet.cropped(jpeg)
        }
    }

    // Built outside the deferred content item, so the ids inside resolve at once.
    readonly property Item frame: Item {
        objectName: "avatar-crop-screen"
        focus: true
        Keys.onPressed: (e) => {
            const step = 12
            const middle = crop.side / 2
            if (e.key === Qt.Key_Left) crop.pan(-step, 0)
            else if (e.key === Qt.Key_Right) crop.pan(step, 0)
            else if (e.key === Qt.Key_Up) crop.pan(0, -step)
            else if (e.key === Qt.Key_Down) crop.pan(0, step)
            else if (e.key === Qt.Key_Plus || e.key === Qt.Key_Equal) crop.zoomBy(1.25, middle, middle)
            else if (e.key === Qt.Key_Minus) crop.zoomBy(0.8, middle, middle)
            else if (e.key === Qt.Key_0) crop.reset()
            else if (e.key === Qt.Key_Return || e.key === Qt.Key_Enter) sheet.use()
            else return
            e.accepted = true
        }

        Item {
            id: bar
            width: parent.width
            height: 56
            TarnIconButton {
                objectName: "avatar-crop-cancel"
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                icon: TarnIcons.close
                tooltip: Texts.t("app.avatar.cancel")
                onClicked: sheet.close()
            }
            TarnLabel {
                anchors.centerIn: parent
                text: Texts.t("app.avatar.crop_title")
                textStyle: "title"
            }
        }
        Item {
            id: area
            y: bar.height
            width: parent.width
            height: parent.height - bar.height - footer.height
            Rectangle {
                id: square
                objectName: "avatar-crop-viewer"
                visible: crop.ready
                width: crop.side
                height: crop.side
                anchors.centerIn: parent
                color: "white"
                clip: true
                Image {
                    objectName: "avatar-crop-picture"
                    x: crop.imageX
                    y: crop.imageY
                    width: crop.imageWidth
                    height: crop.imageHeight
                    source: crop.ready ? crop.source : ""
                    sourceSize.width: 2048
                    sourceSize.height: 2048
                    autoTransform: true
                    smooth: true
                    asynchronous: true
                }
                MouseArea {
                    id: drag
                    anchors.fill: parent
                    property point last: Qt.point(0, 0)
                    cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                    onPressed: (m) => drag.last = Qt.point(m.x, m.y)
                    onPositionChanged: (m) => {
                        crop.pan(m.x - drag.last.x, m.y - drag.last.y)
                        drag.last = Qt.point(m.x, m.y)
                    }
                    onWheel: (w) => crop.zoomBy(w.angleDelta.y > 0 ? 1.1 : 1 / 1.1, w.x, w.y)
                }
                // The avatar's circle inside the square, what falls outside it darkened; it takes
                // no input.
                CropMaskPainter {
                    objectName: "avatar-crop-mask"
                    anchors.fill: parent
                    enabled: false
                }
            }
            TarnSpinner {
                anchors.centerIn: parent
                visible: !crop.ready && !crop.failed
                size: 20
            }
            TarnLabel {
                objectName: "avatar-crop-failed"
                anchors.centerIn: parent
                visible: crop.failed && !crop.ready
                color: TarnTokens.danger
                text: Texts.t("app.avatar.failed")
            }
        }
        Column {
            id: footer
            anchors.bottom: parent.bottom
            width: parent.width
            bottomPadding: 16
            spacing: 16
            TarnLabel {
                x: 16
                width: parent.width - 32
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 3
                color: TarnTokens.textSecondary
                text: Texts.t("app.avatar.crop_hint")
            }
            TarnButton {
                objectName: "avatar-crop-use"
                anchors.horizontalCenter: parent.horizontalCenter
                variant: "primary"
                enabled: crop.ready
                label: Texts.t("app.avatar.use")
                onClicked: sheet.use()
            }
        }
    }

    // Declared after the frame, so it goes after it when the sheet goes: nothing bound to it
    // is read once it is gone.
    AvatarCropState {
        id: crop
        side: crop.sideFor(sheet.width, sheet.height - 56)
    }
}
