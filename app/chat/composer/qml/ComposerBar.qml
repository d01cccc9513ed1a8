pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// The composer of a conversation (a room, a thread): the banners given as children, then the
// field with its buttons and a trailing slot, then an optional counter line. It keeps no state
// of its own: its screen sets every flag and answers its signals. The slot holds the screen's
// microphone while nothing is written, else the send button; a recording row given as
// `recorderView` takes the field's place and leaves the slot empty.
Column {
    id: bar
    property string fieldKey: ""
    property string sendKey: ""
    property string attachKey: ""
    property string hint: ""
    // The screen allows sending now; something besides text is ready (an empty text may go).
    property bool canSend: true
    property bool hasAttachment: false
    property bool busy: false
    property bool hasEmoji: false
    property bool hasAttach: false
    property bool hasCamera: false
    property bool hasStickers: false
    property bool hasSendLongPress: false
    property bool stickersOpen: false
    property bool attachBusy: false
    // Items of the screen placed in the bar: the hold-to-record button, the recording row.
    property Item micButton: null
    property Item recorderView: null
    property string counter: ""
    property string sendLabel: ""
    property int sendIcon: TarnIcons.send
    // Lines the field grows to before it scrolls.
    property alias maxLines: pill.maxLines
    default property alias banners: bannerColumn.data
    property alias text: pill.text
    readonly property alias input: pill.input
    readonly property bool hasText: bar.text.trim() !== ""
    readonly property string slot: bar.micButton !== null && !bar.hasText ? "mic" : bar.recorderView === null ? "send" : "none"
    readonly property bool sendActive: bar.enabled && bar.canSend && (bar.hasText || bar.hasAttachment) && !bar.busy
    readonly property alias sendButton: sendButton
    signal send()
    signal sendLongPress()
    signal edited(string text)
    signal emoji()
    signal attach()
    signal camera()
    signal stickers()
    // A key pressed in the field before the field takes it (accept it to keep it).
    signal fieldKeyPressed(var event)

    onMicButtonChanged: if (bar.micButton) bar.micButton.parent = micHolder
    onRecorderViewChanged: if (bar.recorderView) { bar.recorderView.parent = recorderHolder; bar.recorderView.anchors.fill = recorderHolder }
    onSlotChanged: if (!TarnTheme.reduceMotion) slotIn.restart()

    Column {
        id: bannerColumn
        width: bar.width
    }
    Item {
        width: bar.width
        height: Math.max(pill.visible ? pill.height : recorderHolder.height, slotBox.height) + 12
        ComposerInputPill {
            id: pill
            visible: bar.recorderView === null
            x: 8; y: parent.height - 6 - height
            width: parent.width - 16 - 6 - slotBox.width
            height: implicitHeight
            fieldKey: bar.fieldKey
            attachKey: bar.attachKey
            hint: bar.hint
            hasEmoji: bar.hasEmoji
            hasAttach: bar.hasAttach
            hasStickers: bar.hasStickers
            // Offered only before anything is written.
            hasCamera: bar.hasCamera && !bar.hasText
            stickersOpen: bar.stickersOpen
            attachBusy: bar.attachBusy
            onEmoji: bar.emoji()
            onAttach: bar.attach()
            onCamera: bar.camera()
            onStickers: bar.stickers()
            onKeyPressed: (event) => bar.fieldKeyPressed(event)
            onTextChanged: bar.edited(pill.text)
        }
        Item {
            id: recorderHolder
            visible: bar.recorderView !== null
            x: 8; y: parent.height - 6 - height
            width: pill.width
            height: 48
        }
        Item {
            id: slotBox
            objectName: "convo-slot-" + bar.slot
            anchors { right: parent.right; rightMargin: 8; bottom: parent.bottom; bottomMargin: 6 }
            width: bar.slot === "none" ? 0 : 48
            height: 48
            transformOrigin: Item.Center
            NumberAnimation on scale { id: slotIn; running: false; from: 0.7; to: 1; duration: 120 }
            Item {
                id: micHolder
                anchors.fill: parent
                visible: bar.slot === "mic"
            }
            ComposerSendButton {
                id: sendButton
                objectName: bar.sendKey
                visible: bar.slot === "send"
                icon: bar.sendIcon
                label: bar.sendLabel
                busy: bar.busy
                active: bar.sendActive
                onPressed: bar.send()
                onLongPressed: if (bar.hasSendLongPress) bar.sendLongPress()
            }
        }
    }
    TarnLabel {
        objectName: "convo-counter"
        visible: bar.counter !== ""
        x: 16; width: bar.width - 32
        bottomPadding: 6
        textStyle: "caption"
        color: TarnTokens.textSecondary
        text: bar.counter
    }
}
