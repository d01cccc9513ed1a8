pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Shell

// Route "/settings/app-lock": the app lock on or off, and how long the app may be away before
// it locks. While the server's policy requires the lock the switch shows on and cannot be
// turned off.
SimplePage {
    id: page
    objectName: "app-lock-settings-page"
    property var route
    readonly property bool on: AppLock.enabled || AppLock.required
    title: Texts.t("app.app_lock.settings_title")

    TarnSwitchRow {
        id: enabledSwitch
        objectName: "app-lock-enabled"
        width: parent.width
        title: Texts.t("app.app_lock.settings_toggle")
        subtitle: Texts.t("app.app_lock.settings_hint")
        value: page.on
        enabled: !AppLock.required
        onChanged: (value) => AppLock.setEnabled(value)
        Component.onCompleted: focusLater.restart()
        Timer { id: focusLater; interval: 0; onTriggered: if (enabledSwitch.enabled) enabledSwitch.forceActiveFocus() }
    }
    TarnNotice {
        objectName: "app-lock-required"
        visible: AppLock.required
        width: parent.width
        tone: "info"
        message: Texts.t("app.app_lock.required_note")
    }
    TarnLabel {
        width: parent.width
        visible: page.on
        text: Texts.t("app.app_lock.timeout_option")
        textStyle: "labelSmall"
        color: TarnTokens.textSecondary
    }
    Column {
        objectName: "app-lock-timeout"
        visible: page.on
        width: parent.width
        Repeater {
            model: AppLock.timeoutOptions
            SelectableTile {
                id: option
                required property var modelData
                objectName: "app-lock-timeout-" + option.modelData.value
                width: parent.width
                title: Texts.t(option.modelData.labelKey)
                selected: AppLock.timeout === option.modelData.value
                onChanged: (value) => { if (value) AppLock.setTimeout(option.modelData.value) }
            }
        }
    }
}
