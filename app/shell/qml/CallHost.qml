import QtQuick
import Tarn

// A layer of the root chain: follows whether the app is in the background for the call
// notices, keeps the user on the call screen while calls exist or a dial waits (and home when
// they are gone), and shows the minimised call as a card that returns to it.
Item {
    id: layer
    objectName: "root-call-host"
    default property alias content: holder.data
    readonly property var state: stateHost.state
    ScreenStateHost { id: stateHost; screen: "CallHost" }
    CallRouteFollower {
        id: follower
        Component.onCompleted: start()
        onToast: (key, message) => {
            let p = layer.parent
            while (p && typeof p.showToast !== "function") p = p.parent
            if (p) p.showToast(message, { "kind": key === "call-ended-notice" ? "info" : "error" })
        }
    }
    Item { id: holder; anchors.fill: parent }
    Rectangle {
        objectName: "call-ongoing"
        visible: follower.ongoingText !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 88
        width: Math.min(parent.width - 32, ongoing.implicitWidth + 32)
        height: 44
        radius: 22
        color: TarnTokens.success
        activeFocusOnTab: visible
        Accessible.role: Accessible.Button
        Accessible.name: ongoing.text
        Accessible.onPressAction: follower.restore()
        Keys.onPressed: (e) => { if (TarnFocus.activates(e.key)) { e.accepted = true; follower.restore() } }
        TarnLabel {
            id: ongoing
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 32)
            text: follower.ongoingText
            textFormat: Text.PlainText
            color: TarnTokens.onAccent
        }
        TarnFocusRing { radius: 22 }
        MouseArea { anchors.fill: parent; onClicked: follower.restore() }
    }
}
