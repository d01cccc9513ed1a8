import QtQuick
import Tarn.Design

// A placeholder row while a list loads.
Item {
    id: row
    property color colour: TarnTokens.fill
    property bool avatar: true
    property real titleWidth: 0.34
    property real subtitleWidth: 0.2
    width: 360
    height: 48 + 16
    Rectangle {
        id: circle
        visible: row.avatar
        x: 16; y: 8 + 2
        width: 44; height: 44; radius: 22
        color: row.colour
    }
    Item {
        id: bars
        x: row.avatar ? 16 + 44 + 12 : 16
        y: 8
        width: row.width - x - 16
        height: 48
        Rectangle { objectName: "tarn-skeleton-title"; y: (48 - 33) / 2; width: bars.width * row.titleWidth; height: 14; radius: 7; color: row.colour }
        Rectangle { objectName: "tarn-skeleton-subtitle"; y: (48 - 33) / 2 + 22; width: bars.width * row.subtitleWidth; height: 11; radius: 5.5; color: row.colour }
    }
}
