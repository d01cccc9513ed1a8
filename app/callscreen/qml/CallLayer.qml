import QtQuick
import QtQml.Models
import Tarn.Call
import Tarn.Callscreen
import Tarn.Design
import Tarn.Registry

// What the root chain's call layer holds above the page: it keeps the user on the call screen
// while calls exist or a dial waits (and home when they are gone), shows the minimised call as a
// card that returns to it, shows the call notices as toasts on `host`, and gives every incoming
// call its own CRM caller pop, whichever call the screen shows.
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
        onOfflineStart: (message, actionLabel) => {
            TarnItems.showToast(part.host, message, {
                "kind": "error", "key": "call-start-offline", "actionLabel": actionLabel,
                "actionKey": "call-start-offline-readiness", "onAction": () => follower.openReadiness() })
        }
        onEndedWithSummary: (message, actionLabel) => {
            TarnItems.showToast(part.host, message, {
                "kind": "info", "key": "call-ended-notice", "duration": 8000, "actionLabel": actionLabel,
                "actionKey": "call-ended-summarise", "onAction": () => follower.summariseEnded() })
        }
    }
    CallerPopFollower {
        id: pops
        Component.onCompleted: pops.start()
    }
    Instantiator {
        model: pops.calls
        delegate: CallerContextState {
            required property var model
            callId: model.callId
            number: model.number
            phase: model.phase
            onOpenPage: url => ShellServices.openExternalLink(url)
        }
    }
    OngoingCallOverlay { follower: follower }
    AccountCodePrompt { follower: follower }
}
