import QtQuick
import Tarn.Design
import Tarn.Platform

// The desktop update section shown in place in the settings hub: the host updater's check now
// and its automatic-check setting, which an administrator's profile may fix.
Item {
    id: control
    implicitHeight: column.implicitHeight + 24
    width: parent ? parent.width : 360
    readonly property var updater: stateHost.state
    ScreenStateHost { id: stateHost; screen: "DesktopUpdaterSection" }
    Connections {
        target: control.updater
        ignoreUnknownSignals: true
        function onNotice(key) { TarnItems.showToast(control, Texts.t(key), {}) }
    }
    Rectangle { anchors.fill: parent; radius: 12; color: TarnTokens.surface }
    Column {
        id: column
        y: 12
        width: control.width
        spacing: 8
        TarnButton {
            objectName: "updater-check-updates"
            x: 16
            variant: "secondary"
            size: "small"
            icon: TarnIcons.refresh
            label: Texts.t("app.desktop.update.check")
            loading: control.updater ? control.updater.checking : false
            enabled: control.updater ? !control.updater.checking : false
            onClicked: if (control.updater) control.updater.checkNow()
        }
        TarnSwitchRow {
            objectName: "updater-automatic-checks"
            width: control.width
            enabled: control.updater ? control.updater.changeable : false
            title: Texts.t("app.desktop.update.automatic")
            subtitle: Texts.t(control.updater ? control.updater.hintKey : "app.desktop.update.automatic_hint")
            value: control.updater ? control.updater.automatic : true
            onChanged: (value) => { if (control.updater) control.updater.setAutomatic(value) }
        }
    }
}
