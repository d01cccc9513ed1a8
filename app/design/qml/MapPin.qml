import QtQuick
import Tarn.Design

// A map pin 40 pixels high whose tip is the bottom middle of the item.
Item {
    id: pin
    property color colour: TarnTokens.accent
    width: 28
    height: 40
    Accessible.ignored: true
    Rectangle {
        id: head
        width: 28; height: 28; radius: 14
        color: pin.colour
        border.color: Qt.darker(pin.colour, 1.4)
        Rectangle {
            anchors.centerIn: parent
            width: 10; height: 10; radius: 5
            color: "white"
        }
    }
    Rectangle {
        x: (pin.width - width) / 2
        y: head.height - 3
        width: 4; height: pin.height - head.height + 3
        radius: 2
        color: Qt.darker(pin.colour, 1.4)
    }
}
