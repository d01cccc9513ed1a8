import QtQuick

// The leading tile of settings rows: a white icon on the tile colour.
Rectangle {
    property int icon: TarnIcons.settings
    property color tileColour: "#6B7280"
    width: 30; height: 30; radius: 7
    color: tileColour
    Accessible.ignored: true
    TarnIcon { anchors.centerIn: parent; code: parent.icon; size: 18; color: "white" }
}
