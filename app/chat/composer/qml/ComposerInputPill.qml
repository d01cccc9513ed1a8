pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Design

// The rounded field of a conversation's composer with its buttons: emoji before the text; the
// GIF/sticker toggle, attach and camera after it. A button is there only when its screen offers
// it (the has* flags); a disabled pill shows them disabled.
Rectangle {
    id: pill
    property string fieldKey: ""
    property string attachKey: ""
    property string hint: ""
    property bool hasEmoji: false
    property bool hasAttach: false
    property bool hasCamera: false
    property bool hasStickers: false
    property bool stickersOpen: false
    property bool attachBusy: false
    // Up to this many lines before the field scrolls.
    property int maxLines: 6
    readonly property alias input: field
    property alias text: field.text
    readonly property bool hasTrailingButton: hasStickers || hasAttach || hasCamera
    signal emoji()
    // Every key pressed in the field, before the field takes it; accept it to keep it from the field.
    signal keyPressed(var event)
    signal attach()
    signal camera()
    signal stickers()

    implicitHeight: Math.max(48, Math.min(field.implicitHeight, field.topPadding + field.bottomPadding
                                          + pill.maxLines * fontMetrics.lineSpacing) + 2)
    radius: 24
    color: TarnTokens.fill
    border.width: 1
    border.color: field.activeFocus ? TarnTokens.focusRing : TarnTokens.border
    FontMetrics { id: fontMetrics; font: field.font }

    Row {
        id: row
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; bottomMargin: 1 }
        TarnIconButton {
            id: emojiButton
            objectName: "convo-emoji"
            visible: pill.hasEmoji
            width: visible ? implicitWidth : 16
            opacity: visible ? 1 : 0
            anchors.bottom: parent.bottom
            icon: TarnIcons.smile
            tooltip: Texts.t("app.convo.emoji")
            onClicked: pill.emoji()
        }
        B.ScrollView {
            id: scroller
            width: row.width - emojiButton.width - trailing.width
            height: pill.height - 2
            anchors.bottom: parent.bottom
            B.TextArea {
                id: field
                objectName: pill.fieldKey
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                placeholderText: pill.hint
                color: TarnTokens.textPrimary
                placeholderTextColor: TarnTokens.textTertiary
                leftPadding: 4; rightPadding: 4; topPadding: 13; bottomPadding: 13
                background: null
                Accessible.name: pill.hint
                Keys.priority: Keys.BeforeItem
                Keys.onPressed: (e) => {
                    pill.keyPressed(e)
                    if (e.accepted || (e.key !== Qt.Key_Tab && e.key !== Qt.Key_Backtab)) return
                    // Tab leaves the field rather than typing a tab.
                    e.accepted = true
                    const next = field.nextItemInFocusChain(e.key === Qt.Key_Tab)
                    if (next) next.forceActiveFocus(e.key === Qt.Key_Tab ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                }
            }
        }
        Row {
            id: trailing
            anchors.bottom: parent.bottom
            TarnIconButton {
                objectName: pill.stickersOpen ? "convo-keyboard" : "convo-stickers"
                visible: pill.hasStickers
                anchors.bottom: parent.bottom
                icon: pill.stickersOpen ? TarnIcons.keyboard : TarnIcons.sticker
                selected: pill.stickersOpen
                tooltip: Texts.t(pill.stickersOpen ? "app.convo.keyboard" : "app.convo.gif")
                onClicked: pill.stickers()
            }
            Item {
                visible: pill.hasAttach && pill.attachBusy
                width: 44; height: 44
                anchors.bottom: parent.bottom
                TarnSpinner { objectName: "convo-attach-busy"; anchors.centerIn: parent; size: 20 }
            }
            TarnIconButton {
                objectName: pill.attachKey
                visible: pill.hasAttach && !pill.attachBusy
                anchors.bottom: parent.bottom
                icon: TarnIcons.paperclip
                tooltip: Texts.t("app.convo.attach")
                onClicked: pill.attach()
            }
            TarnIconButton {
                objectName: "convo-camera"
                visible: pill.hasCamera
                anchors.bottom: parent.bottom
                icon: TarnIcons.camera
                tooltip: Texts.t("app.convo.camera")
                onClicked: pill.camera()
            }
            Item { visible: !pill.hasTrailingButton; width: 12; height: 1 }
        }
    }
}
