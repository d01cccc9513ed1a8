import QtQuick
import Tarn.Callscreen
import Tarn.Design

// What the root chain's call layer holds above the page: it keeps the user on the call screen
// while calls exist or a dial waits (and home when they are gone), shows the minimised call as a
// card that returns to it, and shows the call notices as toasts on `host`.
Item {
    id: part
    objectName: "root-call-layer"
    property Item host: null
    CallRouteFollower {
        id: follower
        Component.onCompleted: follower.start()
        onToast: (key, message) => {
            TarnItems.showToast(part.host, message, { "kind": key === "call-ended-notice" ? "info" : "error", "key": key })
        }
        onEndedWithSummary: (message, actionLabel) => {
            TarnItems.showToast(part.host, message, {
                "kind": "info", "key": "call-ended-notice", "duration": 8000, "actionLabel": actionLabel,
                "actionKey": "call-ended-summarise", "onAction": () => follower.summariseEnded() })
        }
    }
    OngoingCallOverlay { follower: follower }
    AccountCodePrompt { follower: follower }
}
