import QtQuick
import Tarn

// The home shell's status strip, between the header and the section: the one condition that
// matters most right now. The network state is the condition this build knows; with none the
// strip takes no space.
Item {
    id: strip
    objectName: "shell-status-strip"
    readonly property int rev: Shell.textRevision
    readonly property string itemId: Shell.netState === "offline" || Shell.netState === "reconnecting" ? Shell.netState : ""
    visible: itemId !== ""
    height: visible ? line.height : 0

    TarnStatusStrip {
        id: line
        objectName: "status-strip-" + strip.itemId
        width: strip.width
        severity: "warning"
        message: strip.itemId !== "" ? Shell.text("app.netstate." + strip.itemId, strip.rev) : ""
        hint: Shell.text("app.netstate.strip_hint", strip.rev)
        tappable: true
        onTapped: Shell.push("/readiness")
    }
}
