pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Callscreen
import Tarn.Design

// The park sheet without a call (from the dial pad): the orbits holding a parked call, each
// picked up by its code; the calls in progress go on hold first.
B.Popup {
    id: sheet
    parent: T.Overlay.overlay
    width: parent ? parent.width : 440
    height: parent ? parent.height : 300
    modal: true
    focus: true
    padding: 0
    dim: false
    closePolicy: B.Popup.CloseOnEscape | B.Popup.CloseOnPressOutside
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    onAboutToShow: unpark.open()
    onOpened: cancel.forceActiveFocus()

    UnparkSheetState { id: unpark }

    // Drawn here rather than through TarnDialog: its content slot is rebuilt when the rows
    // change while it is open.
    contentItem: Item {
        Rectangle {
            objectName: "unpark-sheet"
            width: Math.min(440, parent.width - 32)
            height: col.implicitHeight
            anchors.centerIn: parent
            radius: 20
            color: TarnTokens.surfaceElevated
            Accessible.role: Accessible.Dialog
            Accessible.name: Texts.t("app.call.unpark.title")
            Column {
                id: col
                x: 20
                width: parent.width - 40
                spacing: 8
                Item { width: 1; height: 12 }
                TarnLabel {
                    width: parent.width
                    text: Texts.t("app.call.unpark.title")
                    textStyle: "title"
                    maximumLineCount: 3
                }
                TarnLabel {
                    width: parent.width
                    text: Texts.t("app.call.unpark.hint")
                    color: TarnTokens.textSecondary
                    maximumLineCount: 3
                }
                TarnLabel {
                    objectName: "unpark-none"
                    width: parent.width
                    visible: unpark.empty
                    text: Texts.t("app.call.unpark.empty")
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Repeater {
                    model: unpark.choices
                    TarnListTile {
                        id: orbit
                        required property var modelData
                        objectName: orbit.modelData.key
                        width: col.width
                        tappable: true
                        title: Texts.t(orbit.modelData.textKey, { slot: orbit.modelData.code })
                        onTapped: {
                            sheet.close()
                            unpark.choose(orbit.modelData.orbit)
                        }
                    }
                }
                TarnButton {
                    id: cancel
                    objectName: "unpark-cancel"
                    anchors.right: parent.right
                    variant: "ghost"
                    size: "small"
                    label: Texts.t("app.callkeys.cancel")
                    onClicked: sheet.close()
                }
                Item { width: 1; height: 8 }
            }
        }
    }
}
