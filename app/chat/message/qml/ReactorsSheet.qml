pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Design

// Who reacted to a message, one tab per emoji; the user's own row takes the reaction back.
B.Popup {
    id: popup
    // A ReactorsSheet of the room screen.
    property var sheet: null
    property int rev: 0
    // The list to give the focus back to.
    property Item restoreFocus: null
    signal remove(string emoji)
    modal: true
    focus: true
    width: Math.min(560, (parent ? parent.width : 560) - 32)
    height: Math.min(480, (parent ? parent.height : 480) - 32)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 16 : 0
    padding: 16
    onOpened: column.forceActiveFocus()
    onClosed: {
        if (popup.sheet) popup.sheet.close()
        if (popup.restoreFocus) popup.restoreFocus.forceActiveFocus()
    }
    background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.color: TarnTokens.border }
    // A child, not the content item itself: ids inside a deferred content item bind at once.
    Column {
        id: column
        anchors.fill: parent
        objectName: "chat-reactors"
        spacing: 8
        TarnLabel { textStyle: "headline"; text: Texts.t("app.chat_collab.who_reacted") }
        Flickable {
            id: tabStrip
            width: parent.width
            height: tabRow.implicitHeight
            visible: popup.sheet !== null && popup.sheet.tabCount > 0
            contentWidth: tabRow.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            Row {
                id: tabRow
                spacing: 6
                Repeater {
                    model: popup.sheet ? popup.sheet.tabs : null
                    delegate: TarnButton {
                        required property string tabKey
                        required property string emoji
                        required property int reactions
                        required property bool chosen
                        objectName: "chat-reactors-tab-" + tabKey
                        variant: chosen ? "primary" : "secondary"
                        label: tabKey === "all" ? Texts.t("app.convo.reactions_all", { count: reactions })
                                                : emoji + " " + reactions
                        onClicked: popup.sheet.select(emoji)
                    }
                }
            }
        }
        ListView {
            id: list
            objectName: "chat-reactors-list"
            width: parent.width
            height: parent.height - y
            clip: true
            model: popup.sheet ? popup.sheet.rows : null
            onContentYChanged: if (contentHeight - (contentY + height) < 200) popup.sheet.nearEnd()
            delegate: Item {
                id: reactor
                required property string emoji
                required property string userId
                required property string reactorName
                required property bool mine
                objectName: "chat-reactor-" + emoji + "-" + userId
                width: list.width
                height: 52
                TarnAvatar {
                    id: face
                    anchors.verticalCenter: parent.verticalCenter
                    size: 36
                    name: reactor.reactorName
                }
                Column {
                    anchors.left: face.right; anchors.leftMargin: 10
                    anchors.right: emojiLabel.left; anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    TarnLabel {
                        width: parent.width
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: reactor.mine ? Texts.t("app.chat.you") : reactor.reactorName
                    }
                    TarnLabel {
                        visible: reactor.mine
                        textStyle: "caption"
                        color: TarnTokens.textSecondary
                        text: Texts.t("app.convo.reaction_tap_remove")
                    }
                }
                TarnLabel {
                    id: emojiLabel
                    anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                    text: reactor.emoji
                }
                TapHandler {
                    enabled: reactor.mine
                    onTapped: { const e = reactor.emoji; popup.close(); popup.remove(e) }
                }
            }
            // Below the rows, scrolling with them (a footer of a bound file is never built in Qt 6.4).
            bottomMargin: reactorsFooter.height
            Item {
                id: reactorsFooter
                parent: list.contentItem
                y: list.originY + list.contentHeight
                width: list.width
                height: 48
                readonly property string kind: popup.sheet ? popup.sheet.footer : ""
                TarnSpinner { anchors.centerIn: parent; visible: reactorsFooter.kind === "loading" }
                TarnButton {
                    objectName: "chat-reactors-retry"
                    anchors.centerIn: parent
                    visible: reactorsFooter.kind === "retry"
                    variant: "secondary"
                    label: Texts.t("app.convo.retry")
                    onClicked: popup.sheet.loadSelection()
                }
                TarnButton {
                    objectName: "chat-reactors-more"
                    anchors.centerIn: parent
                    visible: reactorsFooter.kind === "more"
                    variant: "secondary"
                    label: Texts.t("app.msg3a.show_more")
                    onClicked: popup.sheet.loadSelection()
                }
                TarnLabel {
                    anchors.centerIn: parent
                    visible: reactorsFooter.kind === "empty"
                    color: TarnTokens.textSecondary
                    text: Texts.t("app.chat_collab.no_reactions")
                }
            }
        }
    }
}
