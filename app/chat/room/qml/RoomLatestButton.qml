pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design

// Back to the newest message, with the count of those that arrived below; shown while the
// room is scrolled away from it.
Item {
    id: latestButton
    property ChatRoomScreenState screen: null
    readonly property int newBelow: screen ? screen.scroll.newBelow : 0
    signal clicked()
    width: 48; height: 56
    scale: screen !== null && screen.scroll.awayFromLatest ? 1 : 0
    visible: scale > 0
    Behavior on scale { NumberAnimation { duration: TarnTheme.reduceMotion ? 0 : 120 } }
    TarnIconButton {
        objectName: "convo-scroll-down"
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom }
        icon: TarnIcons.chevronDown
        filled: true
        tooltip: latestButton.newBelow > 0 ? Texts.t("app.convo.scroll_down_unread", { count: latestButton.newBelow })
                                           : Texts.t("app.convo.scroll_down")
        onClicked: latestButton.clicked()
    }
    Rectangle {
        objectName: "convo-scroll-down-count"
        visible: latestButton.newBelow > 0
        anchors { right: parent.right; top: parent.top; rightMargin: -2; topMargin: -2 }
        height: 20; width: Math.max(20, countText.implicitWidth + 10); radius: 10
        color: TarnTokens.accent
        TarnLabel {
            id: countText
            objectName: "convo-scroll-down-count-text"
            anchors.centerIn: parent
            textStyle: "caption"
            color: TarnTokens.onAccent
            text: latestButton.newBelow < 100 ? String(latestButton.newBelow) : "99+"
        }
    }
}
