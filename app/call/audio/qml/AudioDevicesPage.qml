import QtQuick
import Tarn.Design
import Tarn.Platform

// Route "/settings/audio": the microphone, speaker and camera used by calls, and the
// microphone test. Each device row opens the chooser sheet of its kind.
SimplePage {
    id: page
    objectName: "audio-devices-page"
    property var route
    readonly property var devices: stateHost.state
    title: Texts.t("app.settings.audio.title")

    ScreenStateHost { id: stateHost; screen: "AudioDevicesSection" }

    TarnSection {
        objectName: "audio-devices-section"
        width: parent.width
        TarnListTile {
            objectName: "settings-audio-input"
            width: parent ? parent.width : 0
            title: Texts.t("app.settings.audio.input")
            subtitle: page.devices ? page.devices.inputSubtitle : ""
            chevron: true
            tappable: true
            leading: Component { TarnIcon { code: TarnIcons.mic; size: 20; color: TarnTokens.accent } }
            onTapped: page.devices.openChooser("input")
        }
        TarnListTile {
            objectName: "settings-audio-mic-test"
            width: parent ? parent.width : 0
            title: page.devices ? page.devices.micTestTitle : ""
            subtitle: page.devices ? page.devices.micTestSubtitle : ""
            tappable: true
            leading: Component { TarnIcon { code: TarnIcons.play; size: 20; color: TarnTokens.accent } }
            onTapped: page.devices.toggleMicTest()
        }
        Item {
            objectName: "settings-audio-mic-level"
            visible: page.devices ? page.devices.micTestRunning : false
            width: parent ? parent.width : 0
            height: visible ? 40 : 0
            Accessible.name: Texts.t("app.settings.audio.mic_level")
            MicLevelMeter {
                x: 16; anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 32
                level: page.devices ? page.devices.micLevel : 0
                high: page.devices ? page.devices.micLevelHigh : false
                valueText: page.devices ? page.devices.micLevelText : ""
                label: Texts.t("app.settings.audio.mic_level")
            }
        }
        TarnListTile {
            objectName: "settings-audio-speaker"
            width: parent ? parent.width : 0
            title: Texts.t("app.settings.audio.speaker")
            subtitle: page.devices ? page.devices.speakerSubtitle : ""
            chevron: true
            tappable: true
            leading: Component { TarnIcon { code: TarnIcons.speaker; size: 20; color: TarnTokens.accent } }
            onTapped: page.devices.openChooser("speaker")
        }
        TarnListTile {
            objectName: "settings-audio-camera"
            width: parent ? parent.width : 0
            title: Texts.t("app.settings.audio.camera")
            subtitle: page.devices ? page.devices.cameraSubtitle : ""
            chevron: true
            tappable: true
            leading: Component { TarnIcon { code: TarnIcons.video; size: 20; color: TarnTokens.accent } }
            onTapped: page.devices.openChooser("camera")
        }
    }

    TarnSection {
        objectName: "settings-audio-chooser"
        visible: page.devices ? page.devices.chooserOpen : false
        width: parent.width
        header: page.devices ? page.devices.chooserTitle : ""
        Repeater {
            model: page.devices ? page.devices.chooserRows : null
            delegate: TarnListTile {
                required property string rowKey
                required property string rowTitle
                required property bool chosen
                required property bool selectable
                readonly property Component checkMark: Component {
                    TarnIcon { code: TarnIcons.check; size: 20; color: TarnTokens.accent }
                }
                objectName: rowKey
                title: rowTitle
                width: parent ? parent.width : 0
                tappable: selectable
                trailing: chosen ? checkMark : null
            }
            // The rows' taps are joined here, where the page's state is in reach.
            onItemAdded: (index, item) => {
                const key = item.objectName
                const tile = item as TarnListTile
                if (tile) tile.tapped.connect(() => page.devices.choose(key))
            }
        }
        TarnListTile {
            objectName: "settings-audio-chooser-close"
            width: parent ? parent.width : 0
            title: Texts.t("app.settings.audio.close")
            tappable: true
            onTapped: page.devices.closeChooser()
        }
    }
}
