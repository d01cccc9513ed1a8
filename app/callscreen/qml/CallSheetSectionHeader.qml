import QtQuick
import Tarn.Design

// A section's header line in a call sheet: the small label style in the default text colour,
// read as a heading.
Item {
    id: header
    property string text: ""
    implicitHeight: label.implicitHeight + 12 + 4
    Accessible.role: Accessible.Heading
    Accessible.name: header.text
    TarnLabel {
        id: label
        x: 16
        y: 12
        width: Math.max(0, header.width - 32)
        text: header.text
        textStyle: "labelSmall"
        textFormat: Text.PlainText
        Accessible.ignored: true
    }
}
