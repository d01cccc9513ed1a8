import QtQuick
import Tarn.Design
import Tarn.Platform

// The start-at-login switch shown in place in the settings hub: it shows what the login item
// reports after each change, so a change the system refuses does not stick.
Item {
    id: control
    implicitHeight: row.implicitHeight
    width: parent ? parent.width : 360
    readonly property var prefs: stateHost.state
    ScreenStateHost { id: stateHost; screen: "StartAtLoginSwitch" }
    Rectangle { anchors.fill: parent; radius: 12; color: TarnTokens.surface }
    TarnSwitchRow {
        id: row
        objectName: "autostart-switch"
        width: control.width
        enabled: control.prefs ? !control.prefs.busy : false
        title: Texts.t("app.desktop.autostart.title")
        subtitle: Texts.t("app.desktop.autostart.hint")
        value: control.prefs ? control.prefs.on : false
        onChanged: (value) => { if (control.prefs) control.prefs.set(value) }
    }
}
