import QtQuick
import Tarn.Ai
import Tarn.Design

// The on-device AI switch shown in place in the settings hub (only while the machine can run
// something on the device); applies at once and is kept.
Item {
    id: control
    implicitHeight: row.implicitHeight
    width: parent ? parent.width : 360
    OnDeviceAiSettingState { id: st }
    Component.onCompleted: st.start()
    Rectangle { anchors.fill: parent; radius: 12; color: TarnTokens.surface }
    TarnSwitchRow {
        id: row
        objectName: "ondevice-ai-switch"
        width: control.width
        title: Texts.t("app.ondevice_ai.setting")
        subtitle: Texts.t(st.subtitleKey)
        value: st.enabled
        onChanged: (value) => st.setEnabled(value)
    }
}
