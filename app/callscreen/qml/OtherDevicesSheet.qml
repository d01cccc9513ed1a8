pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Callscreen
import Tarn.Design

// The user's calls on their other devices, each with "take it here" when it can move; Esc or a
// tap outside closes it.
B.Popup {
    id: sheet
    objectName: "other-devices-sheet"
    parent: T.Overlay.overlay
    width: parent ? Math.min(parent.width, 560) : 420
    height: parent ? Math.min(parent.height * 0.8, body.implicitHeight + 32) : 420
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    modal: true; focus: true; padding: 16
    closePolicy: B.Popup.CloseOnEscape | B.Popup.CloseOnPressOutside
    background: Rectangle { color: TarnTokens.background; border.color: TarnTokens.border; radius: 12 }
    onAboutToShow: st.open()
    onClosed: st.close()

    OtherDevicesSheetState { id: st }

    contentItem: Flickable {
        clip: true
        Accessible.role: Accessible.Dialog
        Accessible.name: st.text("app.handover.others_title")
        contentWidth: width
        contentHeight: body.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: body
            width: sheet.availableWidth
            spacing: 12
            TarnLabel {
                width: parent.width
                text: st.text("app.handover.others_title")
                textStyle: "title"
                Accessible.role: Accessible.Heading
            }
            TarnSpinner {
                visible: st.loading
                anchors.horizontalCenter: parent.horizontalCenter
            }
            TarnLabel {
                objectName: "other-devices-failed"
                visible: st.failed
                width: parent.width
                text: st.text("app.handover.others_failed")
                color: TarnTokens.dangerText
            }
            TarnButton {
                objectName: "other-devices-retry"
                visible: st.failed
                size: "small"
                variant: "secondary"
                label: st.text("app.handover.others_retry")
                onClicked: st.reload()
            }
            TarnLabel {
                objectName: "other-devices-none"
                visible: !st.loading && !st.failed && callRows.count === 0
                width: parent.width
                text: st.text("app.handover.others_none")
                color: TarnTokens.textSecondary
            }
            Repeater {
                id: callRows
                model: st.rows
                Item {
                    id: row
                    required property int callIndex
                    required property string device
                    required property string party
                    required property bool movable
                    required property bool takeable
                    objectName: "other-devices-call-" + row.callIndex
                    width: body.width
                    height: Math.max(lines.implicitHeight, take.height) + 8
                    Accessible.role: Accessible.ListItem
                    Accessible.name: row.party !== "" ? row.device + ", " + row.party
                                                                : row.device
                    Column {
                        id: lines
                        width: parent.width - take.width - 12
                        anchors.verticalCenter: parent.verticalCenter
                        TarnLabel { width: parent.width; text: row.device; textFormat: Text.PlainText; textStyle: "label" }
                        TarnLabel {
                            visible: row.party !== ""
                            width: parent.width
                            text: row.party
                            textFormat: Text.PlainText
                            textStyle: "caption"
                            color: TarnTokens.textSecondary
                        }
                        TarnLabel {
                            visible: !row.movable
                            width: parent.width
                            text: st.text("app.handover.others_not_movable")
                            textStyle: "caption"
                            color: TarnTokens.textSecondary
                        }
                    }
                    TarnButton {
                        id: take
                        objectName: "other-devices-take-" + row.callIndex
                        visible: row.takeable
                        enabled: st.takingIndex < 0
                        loading: st.takingIndex === row.callIndex
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        size: "small"
                        label: st.text("app.handover.take_here")
                        Accessible.name: label + ", " + row.device
                        onClicked: st.takeHere(row.callIndex)
                    }
                }
            }
            TarnLabel {
                objectName: "other-devices-note"
                visible: st.note !== ""
                width: parent.width
                text: st.note
                color: TarnTokens.textSecondary
            }
            TarnButton {
                objectName: "other-devices-close"
                anchors.right: parent.right
                variant: "secondary"
                size: "small"
                label: st.text("app.handover.others_close")
                onClicked: sheet.close()
            }
        }
    }
}
