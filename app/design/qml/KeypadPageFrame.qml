import QtQuick

// The keypad page in the compact layout: laid out as if there were no bottom inset, with the
// inset added as real space below it.
Item {
    id: frame
    property Component page: null
    property real bottomInset: 0
    TarnPartSlot { width: parent.width; height: parent.height - frame.bottomInset; fillsWidth: true; fillsHeight: true; sourceComponent: frame.page }
}
