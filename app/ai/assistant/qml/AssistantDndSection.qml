pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Ai
import Tarn.Design

// The call assistant's do-not-disturb mirror in the settings hub: empty where the desktop
// reports no do-not-disturb mode or the policy grants no personal assistant. The mode is picked
// in a sheet.
Item {
    id: section
    objectName: "assistant-dnd-section"
    width: parent ? parent.width : 360
    implicitHeight: dnd.available ? column.implicitHeight : 0
    visible: dnd.available

    AssistantDndSectionState { id: dnd }
    Component.onCompleted: dnd.start()

    Rectangle { anchors.fill: parent; radius: 12; color: TarnTokens.surface; visible: dnd.available }
    Column {
        id: column
        width: section.width
        TarnSwitchRow {
            objectName: "assistant-dnd-switch"
            width: column.width
            icon: TarnIcons.moon
            title: Texts.t("app.assistantdnd.title")
            subtitle: Texts.t("app.assistantdnd.hint")
            value: dnd.enabled
            Accessible.name: Texts.t("app.assistantdnd.title")
            onChanged: (value) => dnd.setEnabled(value)
        }
        TarnLabel {
            objectName: "assistant-dnd-setup"
            visible: dnd.needsSetup
            width: column.width - 32
            x: 16
            bottomPadding: 12
            wrapMode: Text.Wrap
            color: TarnTokens.textSecondary
            text: Texts.t("app.assistantdnd.setup")
        }
        TarnListTile {
            id: modeRow
            objectName: "assistant-dnd-mode"
            visible: dnd.enabled
            width: column.width
            tappable: true
            chevron: true
            title: Texts.t("app.assistantdnd.mode")
            subtitle: Texts.t(dnd.modeKey)
            Accessible.name: Texts.t("app.assistantdnd.mode") + ": " + modeRow.subtitle
            onTapped: picker.open()
        }
        TarnSwitchRow {
            objectName: "assistant-dnd-restore"
            visible: dnd.enabled
            width: column.width
            title: Texts.t("app.assistantdnd.restore")
            subtitle: Texts.t("app.assistantdnd.restore_hint")
            value: dnd.restore
            Accessible.name: Texts.t("app.assistantdnd.restore")
            onChanged: (value) => dnd.setRestore(value)
        }
    }

    TarnChoiceSheet {
        id: picker
        objectName: "assistant-dnd-picker"
        title: Texts.t("app.assistantdnd.mode")
        choices: dnd.choices
        onChosen: (value) => dnd.choose(value)
    }
}
