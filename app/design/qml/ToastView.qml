import QtQuick
import Tarn.Design
import Tarn.Platform

// One toast: a dark pill near the bottom edge that leaves by itself, can carry one action and
// can be swiped or flung away. Placed over the whole window by the root overlay.
Item {
    id: view
    objectName: "tarn-toast-slot-area"
    property string message: ""
    // The caller's name for this toast (empty without one).
    property string toastKey: ""
    property string kind: "info"
    property int duration: 4000
    property string actionLabel: ""
    property string actionKey: ""
    property real bottomInset: 0
    property real keyboardInset: 0
    property real leftInset: 0
    property real rightInset: 0
    property real topInset: 0
    readonly property bool hasAction: actionLabel !== ""
    readonly property alias state_: life
    signal actionPressed()
    signal dismissedFinally()   // onDismissed: remove the entry

    readonly property real bottomOffset: {
        BottomBarRegistry.notifications
        return TarnRules.toastBottomOffset(height, BottomBarRegistry.topEdge, bottomInset, keyboardInset)
    }
    readonly property bool actionBelow: TarnRules.toastActionBelow(TarnTheme.state, hasAction)

    ToastState {
        id: life
        duration: view.duration
        onActionPressed: view.actionPressed()
        onFinished: view.dismissedFinally()
    }
    Component.onCompleted: life.start()

    Item {
        id: area
        x: 16 + view.leftInset
        y: 12 + view.topInset
        width: view.width - x - 16 - view.rightInset
        height: view.height - y - view.bottomOffset
        Item {
            id: slot
            objectName: "tarn-toast-slot"
            width: Math.min(520, area.width)
            height: toast.height
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            opacity: entrance.value
            readonly property real slide: TarnTheme.reduceMotion ? 0 : (1 - entrance.curved) * 0.4 * toast.height
            transform: Translate { y: slot.slide; x: swipe.x }
            QtObject {
                id: entrance
                property real value: life.shownPhase ? 1 : 0
                Behavior on value { NumberAnimation { duration: life.shownPhase ? life.enterMs : life.exitMs } }
                readonly property real curved: TarnRules.cubic(0.2, 0, 0, 1, value)
            }
            QtObject { id: swipe; property real x: 0 }
            TarnShadow { anchors.fill: toast; anchors.margins: -48; radius: 16
                shadows: [{ "colour": Qt.rgba(0, 0, 0, 0.078), "x": 0, "y": 4, "blur": 12 }, { "colour": Qt.rgba(0, 0, 0, 0.039), "x": 0, "y": 1, "blur": 2 }] }
            Rectangle {
                id: toast
                objectName: "tarn-toast"
                // The message is flexible: the pill takes the slot's width (at most 520).
                width: slot.width
                anchors.horizontalCenter: parent.horizontalCenter
                height: Math.max(48, content.height + 16)
                radius: 16
                color: TarnTokens.textPrimary
                Item {
                    id: content
                    x: 16
                    y: (toast.height - height) / 2
                    width: toast.width - 16 - (view.hasAction ? 4 : 16)
                    height: view.actionBelow ? msgRow.height + actionButton.height
                                             : Math.max(msgRow.height, view.hasAction ? actionButton.height : 0)
                    Row {
                        id: msgRow
                        spacing: 8
                        width: view.actionBelow || !view.hasAction ? content.width : content.width - actionButton.width - 4
                        height: message.height
                        y: view.actionBelow ? 0 : (content.height - height) / 2
                        TarnIcon { visible: view.kind === "error"; code: TarnIcons.error; size: 18; color: TarnTokens.surface; anchors.verticalCenter: parent.verticalCenter }
                        TarnLabel {
                            id: message
                            objectName: "tarn-toast-message"
                            width: msgRow.width - (view.kind === "error" ? 18 + 8 : 0)
                            text: view.message
                            textStyle: "body"
                            color: TarnTokens.surface
                            maximumLineCount: 1000
                            wrapMode: Text.Wrap
                            elide: Text.ElideNone
                            verticalAlignment: Text.AlignTop
                            Accessible.role: Accessible.AlertMessage
                            Accessible.name: view.message
                        }
                    }
                    Item {
                        id: actionButton
                        objectName: view.actionKey !== "" ? view.actionKey : "tarn-toast-action"
                        visible: view.hasAction
                        width: Math.max(48, actionText.implicitWidth + 24)
                        height: 48
                        anchors.right: parent.right
                        y: view.actionBelow ? msgRow.height : (content.height - height) / 2
                        Accessible.role: Accessible.Button
                        Accessible.name: view.actionLabel
                        Accessible.onPressAction: life.pressAction()
                        activeFocusOnTab: visible
                        Keys.onPressed: (e) => {
                            if (TarnFocus.activates(e.key)) {
                                e.accepted = true
                                life.pressAction()
                            }
                        }
                        TarnFocusRing { radius: height / 2 }
                        Rectangle {
                            anchors.fill: parent
                            radius: height / 2
                            color: actionArea.pressed ? TarnTokens.alpha(TarnTokens.surface, 0.12)
                                                      : (actionArea.containsMouse ? TarnTokens.alpha(TarnTokens.surface, 0.06) : "transparent")
                        }
                        TarnLabel { id: actionText; anchors.centerIn: parent; text: view.actionLabel; textStyle: "label"; color: TarnTokens.surface }
                        MouseArea { id: actionArea; anchors.fill: parent; hoverEnabled: true; onClicked: life.pressAction() }
                    }
                }
                DragHandler {
                    objectName: "tarn-toast-dismiss"
                    target: null
                    property real startY: 0
                    onTranslationChanged: if (Math.abs(translation.x) > Math.abs(translation.y)) swipe.x = translation.x
                    onActiveChanged: {
                        if (active) return
                        if (Math.abs(swipe.x) > toast.width * 0.4) life.swipe()
                        else if (centroid.velocity.y > 0) life.fling(centroid.velocity.y)
                        swipe.x = 0
                    }
                }
            }
        }
    }
}
