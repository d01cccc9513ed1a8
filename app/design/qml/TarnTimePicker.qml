pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Design

// An hour and a minute on two tumblers (Up and Down turn them, Left and Right move between
// them, Return sets). `start(hour, minute)` opens at that time; Set reports it.
Column {
    id: picker
    // The controls' keys: <keyPrefix>, -hour, -minute, -set, -cancel.
    property string keyPrefix: "tarn-time"
    property string hourLabel: ""
    property string minuteLabel: ""
    property string setLabel: ""
    property string cancelLabel: ""
    signal picked(int hour, int minute)
    signal cancelled()
    objectName: picker.keyPrefix
    spacing: 8
    function start(hour, minute) {
        hourPicker.currentIndex = Math.max(0, Math.min(23, hour))
        minutePicker.currentIndex = Math.max(0, Math.min(59, minute))
        hourPicker.forceActiveFocus()
    }
    function set() { picker.picked(hourPicker.currentIndex, minutePicker.currentIndex) }
    component Wheel: B.Tumbler {
        id: wheel
        width: 64
        height: 132
        visibleItemCount: 3
        activeFocusOnTab: true
        Accessible.role: Accessible.SpinBox
        delegate: Component {
            TarnLabel {
                // The tumbler's attached displacement needs the row's index on the delegate.
                required property int index
                required property var modelData
                text: String(modelData).padStart(2, "0")
                textStyle: "title"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                opacity: 1.0 - Math.abs(B.Tumbler.displacement) / (wheel.visibleItemCount / 2)
                color: TarnTokens.textPrimary
            }
        }
        Rectangle {
            anchors.fill: parent
            color: "transparent"
            radius: 8
            border.width: wheel.activeFocus ? 2 : 0
            border.color: TarnTokens.accent
        }
        Keys.onReturnPressed: picker.set()
        Keys.onEnterPressed: picker.set()
        Keys.onEscapePressed: picker.cancelled()
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12
        Wheel {
            id: hourPicker
            objectName: picker.keyPrefix + "-hour"
            model: 24
            Accessible.name: picker.hourLabel + " " + currentIndex
            Keys.onRightPressed: minutePicker.forceActiveFocus()
        }
        TarnLabel { text: ":"; textStyle: "title"; anchors.verticalCenter: parent.verticalCenter }
        Wheel {
            id: minutePicker
            objectName: picker.keyPrefix + "-minute"
            model: 60
            Accessible.name: picker.minuteLabel + " " + currentIndex
            Keys.onLeftPressed: hourPicker.forceActiveFocus()
        }
    }
    Row {
        anchors.right: parent.right
        spacing: 8
        TarnButton {
            objectName: picker.keyPrefix + "-cancel"
            variant: "ghost"
            size: "small"
            label: picker.cancelLabel
            Accessible.name: label
            onClicked: picker.cancelled()
        }
        TarnButton {
            objectName: picker.keyPrefix + "-set"
            size: "small"
            label: picker.setLabel
            Accessible.name: label
            onClicked: picker.set()
        }
    }
}
