pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Chat
import Tarn.Design

// The time sheet of the room: "later" (send the composer's text later: three presets or a
// picked time) or "remind" (a reminder of a message: in 20 minutes, in an hour, tomorrow
// morning or a picked time). A choice closes the sheet with it; the picked time goes out
// only when it is still ahead when the picker closes (the room screen checks).
B.Popup {
    id: popup
    property ChatRoomScreenState screen: null
    // "later" or "remind"
    property string mode: "later"
    property Item restoreFocus: null
    property var presets: []
    property bool picking: false
    // The choice ("later": a preset's row key or "custom"; "remind": the choice) and its time.
    signal chosen(string choice, double at)
    modal: true
    focus: true
    width: Math.min(560, (parent ? parent.width : 560) - 32)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, parent.height - implicitHeight - 16) : 0
    padding: 16
    onAboutToShow: {
        popup.picking = false
        popup.presets = popup.screen ? popup.screen.composer.laterPresets() : []
    }
    onOpened: {
        const first = popup.mode === "later" ? laterRows.itemAt(0) : remindRows.itemAt(0)
        if (first) first.forceActiveFocus()
    }
    onClosed: if (popup.restoreFocus) popup.restoreFocus.forceActiveFocus()
    background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.color: TarnTokens.border }
    function pick(choice, at) { popup.close(); popup.chosen(choice, at) }
    function startPicking() {
        popup.picking = true
        timePicker.start(0)
    }

    Column {
        id: column
        objectName: popup.mode === "later" ? "chat-send-later" : "chat-remind"
        width: popup.availableWidth
        spacing: 4
        TarnLabel {
            textStyle: "headline"
            text: Texts.t(popup.mode === "later" ? "app.chat_collab.send_later" : "app.chat_collab.remind_me")
            bottomPadding: 8
        }
        Repeater {
            id: laterRows
            model: popup.mode === "later" ? popup.presets : []
            delegate: TarnListTile {
                required property var modelData
                objectName: modelData.rowKey
                width: column.width
                title: Texts.t(modelData.key)
                subtitle: modelData.subtitle
                tappable: true
                onTapped: popup.pick(modelData.rowKey, modelData.at)
            }
        }
        Repeater {
            id: remindRows
            model: popup.mode === "remind" ? [["minutes20", "app.chat_collab.remind_20m"], ["hour1", "app.chat_collab.remind_1h"],
                                              ["tomorrow", "app.chat_collab.remind_tomorrow"]] : []
            delegate: TarnListTile {
                required property var modelData
                objectName: "chat-remind-" + modelData[0]
                width: column.width
                title: Texts.t(modelData[1])
                tappable: true
                onTapped: popup.pick(modelData[0], 0)
            }
        }
        TarnListTile {
            objectName: popup.mode === "later" ? "chat-later-custom" : "chat-remind-custom"
            width: column.width
            title: Texts.t("app.chat_collab.pick_time")
            tappable: true
            onTapped: popup.startPicking()
        }
        RoomTimePicker {
            id: timePicker
            visible: popup.picking
            width: column.width
            onPicked: (at) => popup.pick("custom", at)
            onCancelled: popup.picking = false
        }
    }
}
