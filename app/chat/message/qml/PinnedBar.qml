pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design

// The room's pinned messages, one at a time: a tap opens the one shown, the marks show where
// it sits among them.
Rectangle {
    id: bar
    objectName: "chat-pinned"
    // Which pin of how many, its sender and preview, and whether it may be unpinned here.
    property pinnedBarLook view
    property int rev: 0
    signal open(string messageId)
    signal unpin(string messageId)
    readonly property bool shown: bar.view.shown === true
    readonly property int count: bar.view.count || 0
    readonly property string senderText: bar.view.mine ? Texts.t("app.chat.you") : (bar.view.sender || "")
    readonly property string label: !bar.shown ? ""
        : bar.count === 1 ? Texts.t("app.msg3a.pinned_one")
        : Texts.t("app.msg3a.pinned_of", { index: bar.view.index + 1, count: bar.count })
    visible: shown
    height: shown ? 42 + 8 : 0
    color: TarnTokens.surface
    Behavior on height { NumberAnimation { duration: 200 } }

    Item {
        id: openArea
        objectName: "chat-pinned-open"
        anchors.fill: parent
        activeFocusOnTab: bar.shown
        Accessible.role: Accessible.Button
        Accessible.name: bar.label
        Accessible.description: pinnedText.text
        Accessible.onPressAction: bar.open(bar.view.messageId)
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                bar.open(bar.view.messageId)
                event.accepted = true
            }
        }
        TapHandler { onTapped: bar.open(bar.view.messageId) }
        TarnFocusRing { anchors.margins: 2 }
    }
    Column {
        id: marks
        objectName: "chat-pinned-marks"
        x: 12; anchors.verticalCenter: parent.verticalCenter
        width: 3; height: 34
        spacing: 2
        Repeater {
            model: bar.count
            delegate: Rectangle {
                required property int index
                objectName: "chat-pinned-mark-" + index
                width: 3
                height: Math.max(1, (34 - 2 * (bar.count - 1)) / Math.max(1, bar.count))
                radius: 2
                color: TarnTokens.accent
                opacity: index === bar.view.index ? 1 : 0.25
            }
        }
    }
    Column {
        id: texts
        anchors.left: marks.right; anchors.leftMargin: 8
        anchors.right: unpinButton.visible ? unpinButton.left : parent.right
        anchors.rightMargin: unpinButton.visible ? 0 : 12
        anchors.verticalCenter: parent.verticalCenter
        Accessible.ignored: true
        TarnLabel {
            objectName: "chat-pinned-label"
            width: parent.width
            textStyle: "caption"
            color: TarnTokens.accentText
            elide: Text.ElideRight
            maximumLineCount: 1
            text: bar.label
        }
        TarnLabel {
            id: pinnedText
            objectName: "chat-pinned-text"
            width: parent.width
            textStyle: "caption"
            color: TarnTokens.textSecondary
            elide: Text.ElideRight
            maximumLineCount: 1
            text: bar.senderText + (bar.senderText !== "" && bar.view.preview !== "" ? ": " : "") + bar.view.preview
        }
    }
    TarnIconButton {
        id: unpinButton
        objectName: "chat-unpin"
        visible: bar.view.canUnpin === true
        anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
        icon: TarnIcons.close
        tooltip: Texts.t("app.msg3a.unpin")
        onClicked: bar.unpin(bar.view.messageId)
    }
    Rectangle { y: parent.height - 0.5; width: parent.width; height: 0.5; color: TarnTokens.border }
}
