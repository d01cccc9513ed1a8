pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// The account has as many phone devices as it may: the user's other devices, oldest first, a
// tap on one removes it (the dialog then closes and the phone is set up again). "Cancel" and
// Esc close it without a removal; presses outside do nothing.
FocusScope {
    id: dialog
    objectName: "device-limit-dialog"
    // The open DeviceLimitDialogState, or null while closed.
    property var model: null
    readonly property bool removing: dialog.model !== null && dialog.model.removingId !== ""
    // Lucide's "smartphone" and "monitor".
    readonly property int handheldIcon: 0xE163
    readonly property int computerIcon: 0xE11D

    visible: dialog.model !== null
    focus: visible
    onVisibleChanged: if (visible) focusLater.restart()
    Timer { id: focusLater; interval: 0; onTriggered: cancelButton.forceActiveFocus() }
    // Esc is this dialog's own while it is open (the page's "back" shortcut would leave the page).
    Keys.onShortcutOverride: (e) => { e.accepted = e.key === Qt.Key_Escape }
    Keys.onEscapePressed: dialog.model.cancel()

    Rectangle {
        anchors.fill: parent
        color: "#99000000"
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    Rectangle {
        id: box
        width: Math.min(400, dialog.width - 32)
        height: Math.min(column.implicitHeight + 40, dialog.height - 48)
        anchors.centerIn: parent
        radius: 20
        color: TarnTokens.surfaceElevated
        Accessible.role: Accessible.Dialog
        Accessible.name: Texts.t("app.devices.limit_title")

        Flickable {
            id: scroller
            x: 20
            y: 20
            width: parent.width - 40
            height: parent.height - 40
            contentHeight: column.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: column
                width: scroller.width
                spacing: 12
                TarnLabel {
                    width: parent.width
                    text: Texts.t("app.devices.limit_title")
                    textStyle: "title"
                    maximumLineCount: 3
                }
                TarnLabel {
                    width: parent.width
                    text: Texts.t("app.devices.limit_body")
                    color: TarnTokens.textSecondary
                    wrapMode: Text.Wrap
                    maximumLineCount: 5
                }
                TarnNotice {
                    objectName: "device-limit-load-failed"
                    visible: dialog.model !== null && !dialog.model.listAvailable
                    width: parent.width
                    tone: "danger"
                    message: Texts.t("app.devices.load_failed")
                }
                TarnLabel {
                    objectName: "device-limit-none"
                    visible: dialog.model !== null && dialog.model.listAvailable && deviceRows.count === 0
                    width: parent.width
                    text: Texts.t("app.devices.none_to_remove")
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                }
                Repeater {
                    id: deviceRows
                    model: dialog.model ? dialog.model.rows : null
                    delegate: Rectangle {
                        id: row
                        required property string deviceId
                        required property string deviceTitle
                        required property string added
                        required property bool handheld
                        readonly property bool busy: dialog.model !== null && dialog.model.removingId === row.deviceId
                        readonly property bool tappable: !dialog.removing
                        objectName: "device-remove-" + row.deviceId
                        width: column.width
                        height: Math.max(56, texts.implicitHeight + 16)
                        radius: 12
                        color: pointer.containsMouse && row.tappable ? TarnTokens.fillHover : "transparent"
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.name: row.deviceTitle
                        Accessible.description: texts.subtitle
                        Accessible.onPressAction: row.activate()
                        Keys.onReturnPressed: row.activate()
                        Keys.onSpacePressed: row.activate()
                        function activate() { if (row.tappable) dialog.model.remove(row.deviceId) }

                        TarnIcon {
                            id: leadingIcon
                            x: 8
                            anchors.verticalCenter: parent.verticalCenter
                            code: row.handheld ? dialog.handheldIcon : dialog.computerIcon
                        }
                        Column {
                            id: texts
                            readonly property string subtitle: Texts.t("app.devices.added", { "date": row.added })
                            x: leadingIcon.x + leadingIcon.width + 12
                            width: parent.width - x - 44
                            anchors.verticalCenter: parent.verticalCenter
                            TarnLabel {
                                width: parent.width
                                text: row.deviceTitle
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                            }
                            TarnLabel {
                                width: parent.width
                                text: texts.subtitle
                                textStyle: "caption"
                                color: TarnTokens.textSecondary
                                elide: Text.ElideRight
                            }
                        }
                        TarnSpinner {
                            objectName: "device-removing"
                            visible: row.busy
                            size: 20
                            anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                        }
                        TarnIcon {
                            visible: !row.busy
                            code: TarnIcons.trash
                            size: 20
                            color: TarnTokens.danger
                            anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                        }
                        TarnFocusRing { target: row; offset: -2; radius: 12 }
                        MouseArea {
                            id: pointer
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: row.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
                            onClicked: row.activate()
                        }
                    }
                }
                TarnNotice {
                    objectName: "device-limit-remove-failed"
                    visible: dialog.model !== null && dialog.model.removeFailed
                    width: parent.width
                    tone: "danger"
                    message: Texts.t("app.devices.remove_failed")
                }
                // Room for the focus ring inside the scrolled area.
                Item {
                    width: parent.width
                    height: cancelButton.height + 8
                    TarnButton {
                        id: cancelButton
                        objectName: "device-limit-cancel"
                        anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
                        variant: "ghost"
                        size: "small"
                        label: Texts.t("app.accounts.add_cancel")
                        onClicked: dialog.model.cancel()
                    }
                }
            }
        }
    }
}
