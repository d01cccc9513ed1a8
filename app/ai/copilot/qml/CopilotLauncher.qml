import QtQuick
import Tarn.Ai
import Tarn.Design
import Tarn.Registry

// The copilot's button in the shell's top strip: shown only while the server offers the
// copilot to this user; otherwise an empty box of no size. It fades and scales in and out.
Item {
    id: launcher
    objectName: state.available ? "copilot-launcher" : "copilot-launcher-hidden"
    CopilotLauncherState { id: state }
    Component.onCompleted: state.start()
    implicitWidth: state.available ? button.implicitWidth : 0
    implicitHeight: state.available ? button.implicitHeight : 0
    width: implicitWidth
    height: implicitHeight
    TarnIconButton {
        id: button
        objectName: "copilot-launcher-button"
        visible: opacity > 0
        enabled: state.available
        opacity: state.available ? 1 : 0
        scale: state.available ? 1 : 0.6
        transformOrigin: Item.Center
        glyph: "\u2726"
        tooltip: Texts.t("app.copilot.open")
        Accessible.name: Texts.t("app.copilot.open")
        Behavior on opacity { NumberAnimation { duration: TarnTheme.reduceMotion ? 0 : 220 } }
        Behavior on scale { NumberAnimation { duration: TarnTheme.reduceMotion ? 0 : 220 } }
        onClicked: ShellServices.router.push("/copilot")
    }
}
