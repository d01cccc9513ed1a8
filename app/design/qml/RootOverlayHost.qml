pragma ComponentBehavior: Bound
import QtQuick

// The outermost overlay: holds the app and, above every page, sheet and dialog, the one
// toast and the notice banner. showToast replaces the previous toast, whatever its key: the
// key ("auto-pause-toast", "agent-pause-toast-<queue>") names the toast a caller shows, so a
// newer toast of that key takes the place of the older one instead of following it.
Item {
    id: host
    objectName: "tarn-root-overlay"
    // Found from inside the app by TarnItems.nearestWith(item, "tarnOverlayHost").
    readonly property bool tarnOverlayHost: true
    default property alias content: app.data
    property real bottomInset: 0
    property real topInset: 0
    property real keyboardInset: 0
    clip: true
    Item { id: app; anchors.fill: parent }
    Item { id: overlay; objectName: "tarn-overlay-layer"; anchors.fill: parent; z: 100 }
    property ToastView currentToast: null
    property Item currentNotice: null
    readonly property string currentToastKey: currentToast ? currentToast.toastKey : ""
    Component { id: toastComp; ToastView {} }
    Component { id: noticeComp; NoticeBannerView {} }

    function showToast(message, options) {
        const o = options || {}
        if (currentToast) currentToast.destroy()
        const t = toastComp.createObject(overlay, {
            "width": overlay.width, "height": overlay.height, "message": message, "toastKey": o.key || "",
            "kind": o.kind || "info", "duration": o.duration || 4000,
            "actionLabel": o.actionLabel || "", "actionKey": o.actionKey || "",
            "bottomInset": host.bottomInset, "keyboardInset": host.keyboardInset, "topInset": host.topInset })
        if (o.onAction) t.actionPressed.connect(o.onAction)
        t.dismissedFinally.connect(() => { if (host.currentToast === t) host.currentToast = null; t.destroy() })
        currentToast = t
        return t
    }
    // A notice with the key of the one shown updates it in place (its tap stays the first one's).
    function showNotice(title, body, options) {
        const o = options || {}
        if (currentNotice && o.key && currentNotice.noticeKey === o.key && currentNotice.update(title, body || "", o.avatarName || ""))
            return currentNotice
        if (currentNotice) currentNotice.destroy()
        const n = noticeComp.createObject(overlay, { "width": overlay.width, "title": title, "body": body || "",
                                                     "topInset": host.topInset, "noticeKey": o.key || "",
                                                     "avatarName": o.avatarName || "", "duration": o.duration || 0 })
        n.width = Qt.binding(() => overlay.width)
        if (o.onTap) n.tapped.connect(o.onTap)
        n.dismissedFinally.connect(() => { if (host.currentNotice === n) host.currentNotice = null; n.destroy() })
        currentNotice = n
        return n
    }
}
