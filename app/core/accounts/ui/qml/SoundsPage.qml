import QtQuick
import Tarn.Design
import Tarn.Platform
import Tarn.Registry

// Route "/settings/sounds": the sounds of this computer's app. First where call audio plays
// (the call screens' row, when built in); keypad tones play a tone for each key pressed on the
// keypad; the switch applies at once and is kept for the next start.
SimplePage {
    id: page
    objectName: "sounds-page"
    property var route
    readonly property var prefs: stateHost.state
    title: Texts.t("app.me.sounds_title")

    ScreenStateHost { id: stateHost; screen: "DevicePrefsSection" }
    Component.onCompleted: focusLater.restart()
    Timer { id: focusLater; interval: 0; onTriggered: keypadTones.forceActiveFocus() }

    // Where call audio plays, when the call screens are built in: their row and picker.
    TarnSection {
        objectName: "sounds-output-section"
        width: parent.width
        visible: outputSlot.tileUrl !== ""
        Loader {
            id: outputSlot
            objectName: "sounds-audio-output-slot"
            readonly property string tileUrl: ShellServices.featurePage("sounds-audio-output")
            active: outputSlot.tileUrl !== ""
            width: parent ? parent.width : 0
            source: outputSlot.tileUrl
        }
    }
    TarnSection {
        width: parent.width
        TarnSwitchRow {
            id: keypadTones
            objectName: "keypad-tones-switch"
            width: parent ? parent.width : 0
            title: Texts.t("app.settings.audio.keypad_tones")
            subtitle: Texts.t("app.settings.audio.keypad_tones_hint")
            value: page.prefs ? page.prefs.keypadTones : true
            onChanged: (value) => { if (page.prefs) page.prefs.setKeypadTones(value) }
        }
    }
}
