import QtQuick
import Tarn.Design
import Tarn.Platform

// The crash-report switch shown in place in the settings hub: applies at once and is kept.
Item {
    id: control
    implicitHeight: row.implicitHeight
    width: parent ? parent.width : 360
    readonly property var prefs: stateHost.state
    ScreenStateHost { id: stateHost; screen: "CrashReportsSwitch" }
    Rectangle { anchors.fill: parent; radius: 12; color: TarnTokens.surface }
    TarnSwitchRow {
        id: row
        objectName: "settings-hub-crash-reports"
        width: control.width
        title: Texts.t("app.shell.crash_reports")
        subtitle: Texts.t("app.shell.crash_reports_hint")
        value: control.prefs ? control.prefs.on : false
        onChanged: (value) => { if (control.prefs) control.prefs.set(value) }
    }
}
