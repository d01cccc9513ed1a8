pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Platform

// Route "/settings/appearance": the app's colours, as the system asks or always light or dark.
// The current mode carries the check; choosing a mode applies it at once, keeps it for the next
// start and goes back to the settings.
SimplePage {
    id: page
    objectName: "theme-mode-page"
    property var route
    readonly property var prefs: stateHost.state
    title: Texts.t("app.settings.appearance.theme")

    ScreenStateHost { id: stateHost; screen: "DevicePrefsSection" }
    Component.onCompleted: focusLater.restart()
    Timer {
        id: focusLater
        interval: 0
        onTriggered: {
            for (let i = 0; i < modes.count; ++i) {
                const row = modes.itemAt(i)
                if (row && row.current) row.forceActiveFocus()
            }
        }
    }

    TarnSection {
        objectName: "theme-mode-rows"
        width: parent.width
        Repeater {
            id: modes
            model: page.prefs ? page.prefs.themeModes : []
            delegate: TarnListTile {
                id: row
                required property string modelData
                readonly property bool current: page.prefs !== null && page.prefs.themeMode === row.modelData
                objectName: "settings-theme-" + row.modelData
                width: parent ? parent.width : 0
                title: Texts.t("app.settings.appearance." + row.modelData)
                tappable: true
                Accessible.role: Accessible.RadioButton
                Accessible.checkable: true
                Accessible.checked: row.current
                trailing: Component {
                    TarnIcon {
                        objectName: "settings-theme-check"
                        visible: row.current
                        code: TarnIcons.check
                        size: 20
                        color: TarnTokens.accent
                    }
                }
                onTapped: {
                    if (page.prefs && page.prefs.chooseThemeMode(row.modelData)) page.back()
                }
            }
        }
    }
}
