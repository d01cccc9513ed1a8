import QtQuick
import Tarn

// The more button: disabled with no actions, otherwise asks for the action sheet.
TarnIconButton {
    id: more
    property var actions: []
    property string title: ""
    signal openSheet(var actions, string title)
    icon: TarnIcons.more
    enabled: actions.length > 0
    onClicked: more.openSheet(actions, title)
}
