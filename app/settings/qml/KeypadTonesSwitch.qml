import QtQuick
import Tarn.Design
import Tarn.Platform

// The keypad tones switch shown in place in the settings hub: applies at once and is kept.
Item {
    id: control
    implicitHeight: row.implicitHeight
    width: parent ? parent.width : 360
    readonly property var prefs: stateHost.state
    ScreenStateHost { id: stateHost; screen: "DevicePrefsSection" }
    Rectangle { anchors.fill: parent; radius: 12; color: TarnTokens.surface }
    TarnSwitchRow {
        id: row
        objectName: "settings-hub-keypad-tones"
        width: control.width
        title: Texts.t("app.settings.audio.keypad_tones")
        subtitle: Texts.t("app.settings.audio.keypad_tones_hint")
        value: control.prefs ? control.prefs.keypadTones : true
        onChanged: (value) => { if (control.prefs) control.prefs.setKeypadTones(value) }
    }
}
