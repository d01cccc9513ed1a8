import QtQuick
import Tarn.Design

// The round button that scrolls a conversation to its newest message; with a count it says
// how many unread messages wait there ("99+" from 100).
TarnIconButton {
    id: button
    property int count: 0
    objectName: "convo-scroll-latest"
    icon: TarnIcons.chevronDown
    filled: true
    dot: button.count > 0
    tooltip: button.count > 0 ? Texts.t("app.convo.scroll_down_unread", { count: button.count > 99 ? "99+" : button.count })
                              : Texts.t("app.convo.scroll_down")
    Accessible.name: button.tooltip
}
