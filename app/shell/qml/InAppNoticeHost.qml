import QtQuick
import Tarn.Design
import Tarn.Platform
import Tarn.Shell

// A layer of the root chain: its state makes the in-window notices for new messages and missed
// calls; each one shows on the root overlay, and a tap opens the room or the missed calls.
Item {
    id: layer
    objectName: "root-in-app-notice-host"
    default property alias content: holder.data
    readonly property var state: stateHost.state
    readonly property int rev: Shell.texts.textRevision
    ScreenStateHost { id: stateHost; screen: "InAppNoticeHost" }
    Item { id: holder; anchors.fill: parent }

    // A notice's text: a literal, or a key whose values may be such texts in turn.
    function textOf(t) {
        if (!t) return ""
        if (t.key === undefined) return t.text || ""
        const args = {}
        for (const name in t.args) {
            const v = t.args[name]
            args[name] = (v !== null && typeof v === "object") ? layer.textOf(v) : v
        }
        return Shell.texts.text(t.key, layer.rev, args)
    }
    Connections {
        target: layer.state
        ignoreUnknownSignals: true
        function onNotice(notice) {
            const overlay = TarnItems.nearestWith(layer, "tarnOverlayHost")
            if (!overlay) return
            const key = notice.key
            const roomId = notice.roomId
            overlay.showNotice(layer.textOf(notice.title), layer.textOf(notice.body), {
                "key": key, "avatarName": layer.textOf(notice.avatar), "duration": 5000,
                "onTap": () => {
                    if (layer.state) layer.state.tapped(key)
                    if (key === "calls:missed") Shell.navigation.go("/home?tab=calls&filter=missed")
                    else Shell.navigation.push("/chat/" + encodeURIComponent(roomId))
                }
            })
        }
    }
}
