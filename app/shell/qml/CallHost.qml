import QtQuick
import Tarn.Callscreen
import Tarn.Design
import Tarn.Platform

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
        Component.onCompleted: follower.start()
        onToast: (key, message) => {
            TarnItems.showToast(layer.parent, message, { "kind": key === "call-ended-notice" ? "info" : "error", "key": key })
        }
        onEndedWithSummary: (message, actionLabel) => {
            TarnItems.showToast(layer.parent, message, {
                "kind": "info", "key": "call-ended-notice", "duration": 8000, "actionLabel": actionLabel,
                "actionKey": "call-ended-summarise", "onAction": () => follower.summariseEnded() })
        }
    }
    Item { id: holder; anchors.fill: parent }
    OngoingCallOverlay { follower: follower }
    AccountCodePrompt { follower: follower }
}
