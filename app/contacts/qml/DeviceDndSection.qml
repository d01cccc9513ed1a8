pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Contacts
import Tarn.Design

// The status's do-not-disturb mirror in the settings hub: empty where the desktop reports no
// do-not-disturb mode. The chosen status is picked in a sheet.
Item {
    id: section
    objectName: "device-dnd-section"
    width: parent ? parent.width : 360
    implicitHeight: dnd.available ? column.implicitHeight : 0
    visible: dnd.available

    DeviceDndSectionState { id: dnd }
    Component.onCompleted: dnd.start()

    Rectangle { anchors.fill: parent; radius: 12; color: TarnTokens.surface; visible: dnd.available }
    Column {
        id: column
        width: section.width
        TarnSwitchRow {
            objectName: "device-dnd-switch"
            width: column.width
            icon: TarnIcons.moon
            title: Texts.t("app.devicednd.title")
            subtitle: Texts.t("app.devicednd.hint")
            value: dnd.enabled
            Accessible.name: Texts.t("app.devicednd.title")
            onChanged: (value) => dnd.setEnabled(value)
        }
        TarnLabel {
            objectName: "device-dnd-no-status"
            visible: dnd.noStatus
            width: column.width - 32
            x: 16
            bottomPadding: 12
            wrapMode: Text.Wrap
            color: TarnTokens.textSecondary
            text: Texts.t("app.devicednd.no_status")
        }
        TarnListTile {
            objectName: "device-dnd-status"
            visible: dnd.hasTarget
            width: column.width
            tappable: true
            chevron: true
            title: Texts.t("app.devicednd.status")
            subtitle: dnd.targetName !== "" ? dnd.targetName : Texts.t("app.devicednd.status_default")
            Accessible.name: Texts.t("app.devicednd.status") + ": " + subtitle
            onTapped: picker.open()
        }
        TarnSwitchRow {
            objectName: "device-dnd-restore"
            visible: dnd.hasTarget
            width: column.width
            title: Texts.t("app.devicednd.restore")
            subtitle: Texts.t("app.devicednd.restore_hint")
            value: dnd.restore
            Accessible.name: Texts.t("app.devicednd.restore")
            onChanged: (value) => dnd.setRestore(value)
        }
    }

    TarnChoiceSheet {
        id: picker
        objectName: "device-dnd-picker"
        title: Texts.t("app.devicednd.status")
        choices: dnd.choices
        onChosen: (value) => dnd.choose(value)
    }
}
