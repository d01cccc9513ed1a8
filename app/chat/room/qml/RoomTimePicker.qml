pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Chat
import Tarn.Design

// A day, an hour and a minute on three tumblers, starting at a given moment (or an hour from
// now); Set reports the moment in ms. Left and Right move between the tumblers, Return on the
// minute sets.
Column {
    id: picker
    // The controls' keys: <keyPrefix>-time, -day, -hour, -minute, -set.
    property string keyPrefix: "chat-pick"
    property var days: []
    signal picked(double at)
    signal cancelled()
    objectName: picker.keyPrefix + "-time"
    spacing: 8
    RoomClock { id: clock }
    // `at` in ms; 0 starts an hour from now.
    function start(at) {
        picker.days = clock.pickDays()
        const parts = clock.partsOf(at || 0)
        dayPicker.currentIndex = parts.day
        hourPicker.currentIndex = parts.hour
        minutePicker.currentIndex = parts.minute
        dayPicker.forceActiveFocus()
    }
    function set() {
        picker.picked(clock.pickedTime(dayPicker.currentIndex, hourPicker.currentIndex, minutePicker.currentIndex))
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8
        B.Tumbler {
            id: dayPicker
            objectName: picker.keyPrefix + "-day"
            width: 180
            height: 120
            visibleItemCount: 3
            wrap: false
            model: picker.days
            Accessible.name: Texts.t("app.chat_collab.pick_time")
            Keys.onRightPressed: hourPicker.forceActiveFocus()
        }
        B.Tumbler {
            id: hourPicker
            objectName: picker.keyPrefix + "-hour"
            width: 56
            height: 120
            visibleItemCount: 3
            model: 24
            Keys.onLeftPressed: dayPicker.forceActiveFocus()
            Keys.onRightPressed: minutePicker.forceActiveFocus()
        }
        B.Tumbler {
            id: minutePicker
            objectName: picker.keyPrefix + "-minute"
            width: 56
            height: 120
            visibleItemCount: 3
            model: 60
            Keys.onLeftPressed: hourPicker.forceActiveFocus()
            Keys.onReturnPressed: picker.set()
        }
    }
    Row {
        anchors.right: parent.right
        spacing: 8
        TarnButton {
            variant: "ghost"
            size: "small"
            label: Texts.t("app.chat.cancel")
            onClicked: picker.cancelled()
        }
        TarnButton {
            objectName: picker.keyPrefix + "-set"
            size: "small"
            label: Texts.t("app.chat_collab.pick_set")
            onClicked: picker.set()
        }
    }
}
