pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// The laid-out message bubble the team inbox and SMS threads share: own bubbles on the end side,
// the tail on the first bubble of a run, then (top to bottom) the sender name, the media the
// caller puts in, a secondary line, the text and the meta row (time and delivery mark); what the
// caller puts `below` stands under the bubble. The body takes taps, the right button and a long
// press where the media put in does not take them itself.
Item {
    id: root
    // The body's object name ("inbox-msg-<id>", "sms-msg-<id>").
    property string bubbleKey: ""
    property bool mine: false
    property string body: ""
    property string senderName: ""
    property string secondaryLine: ""
    property string metaText: ""
    // Transparent: the secondary text colour.
    property color metaColor: "transparent"
    // A failed message's colour: its outline and meta row.
    property color tint: "transparent"
    // "single", "first", "middle" or "last" in a run of one author's messages.
    property string run: "single"
    // "", "pending", "sent", "delivered", "read" or "failed".
    property string delivery: ""
    property string tickKey: ""
    // The keyboard's current row.
    property bool current: false
    property bool highlighted: false
    property alias media: mediaSlot.data
    property alias below: belowSlot.data
    signal tapped()
    signal contextAsked()
    signal pressedAndHeld()

    readonly property bool runStart: root.run === "single" || root.run === "first"
    readonly property real maxWidth: Math.max(200, Math.min(560, root.width * 0.76))
    readonly property bool endSide: root.mine !== root.LayoutMirroring.enabled
    readonly property bool tinted: root.tint.a > 0
    readonly property string tickText: ({ "pending": "…", "sent": "✓", "delivered": "✓✓", "read": "✓✓", "failed": "!" })[root.delivery] || ""
    implicitHeight: box.y + box.height + 1 + (belowSlot.childrenRect.height > 0 ? belowSlot.childrenRect.height + 4 : 0)
    height: implicitHeight

    Item {
        id: box
        objectName: root.bubbleKey
        y: root.runStart ? 7 : 1
        x: root.endSide ? root.width - width - 12 : 12
        width: Math.min(root.maxWidth, Math.max(sender.visible ? sender.implicitWidth : 0, mediaSlot.childrenRect.width,
                                                secondary.visible ? secondary.implicitWidth : 0,
                                                bodyText.visible ? bodyText.implicitWidth : 0, meta.implicitWidth) + 20)
        height: content.implicitHeight + 11
        BubblePainter {
            x: -8
            width: parent.width + 16
            height: parent.height
            tailRoom: 8
            hasTail: root.runStart
            tailOnRight: root.endSide
            fill: root.mine || root.highlighted ? TarnTokens.accentSubtle : TarnTokens.surfaceElevated
            border: root.mine ? "transparent" : TarnTokens.border
        }
        Rectangle {
            anchors.fill: parent
            visible: root.current || root.tinted
            radius: 16
            color: "transparent"
            border.width: 1.5
            border.color: root.tinted ? root.tint : TarnTokens.accent
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: (mouse) => mouse.button === Qt.RightButton ? root.contextAsked() : root.tapped()
            onPressAndHold: root.pressedAndHeld()
        }
        Column {
            id: content
            x: 10; y: 6
            width: parent.width - 20
            TarnLabel {
                id: sender
                visible: root.runStart && root.senderName !== ""
                width: parent.width
                textStyle: "caption"
                color: TarnTokens.accentText
                text: root.senderName
            }
            Item {
                id: mediaSlot
                width: childrenRect.width
                height: childrenRect.height > 0 ? childrenRect.height + 4 : 0
            }
            TarnLabel {
                id: secondary
                visible: root.secondaryLine !== ""
                width: Math.min(implicitWidth, parent.width)
                elide: Text.ElideMiddle
                textStyle: "caption"
                color: TarnTokens.textSecondary
                text: root.secondaryLine
            }
            TarnLabel {
                id: bodyText
                visible: root.body !== ""
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: root.body
            }
            Row {
                id: meta
                anchors.right: root.endSide ? parent.right : undefined
                topPadding: 2
                spacing: 3
                TarnLabel {
                    visible: root.metaText !== ""
                    textStyle: "caption"
                    color: root.tinted ? root.tint : root.metaColor.a > 0 ? root.metaColor : TarnTokens.textSecondary
                    text: root.metaText
                }
                TarnLabel {
                    objectName: root.tickKey
                    visible: root.tickText !== ""
                    textStyle: "caption"
                    color: root.delivery === "failed" ? TarnTokens.danger
                         : root.delivery === "read" ? TarnTokens.accent : TarnTokens.textSecondary
                    text: root.tickText
                }
            }
        }
    }
    Item {
        id: belowSlot
        x: root.endSide ? root.width - width - 12 : 12
        y: box.y + box.height + 4
        width: Math.min(root.maxWidth, 420)
        height: childrenRect.height
    }
}
