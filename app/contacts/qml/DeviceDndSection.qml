pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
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

    B.Popup {
        id: picker
        objectName: "device-dnd-picker"
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 300
        modal: true
        focus: true
        padding: 0
        dim: false
        closePolicy: B.Popup.CloseOnEscape | B.Popup.CloseOnPressOutside
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        onOpened: pickList.forceActiveFocus()
        contentItem: Item {
            Rectangle {
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, 420)
                height: Math.min(parent.height - 32, sheetColumn.implicitHeight + 24)
                radius: 16
                color: TarnTokens.surface
                Column {
                    id: sheetColumn
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 8
                    TarnLabel {
                        x: 8
                        textStyle: "title"
                        text: Texts.t("app.devicednd.status")
                        Accessible.role: Accessible.Heading
                    }
                    ListView {
                        id: pickList
                        objectName: "device-dnd-pick-list"
                        width: parent.width
                        height: Math.min(contentHeight, section.Window.height - 120)
                        clip: true
                        keyNavigationEnabled: true
                        model: dnd.choices
                        Accessible.role: Accessible.List
                        Accessible.name: Texts.t("app.devicednd.status")
                        Keys.onReturnPressed: if (currentItem) currentItem.pick()
                        Keys.onEnterPressed: if (currentItem) currentItem.pick()
                        Keys.onSpacePressed: if (currentItem) currentItem.pick()
                        delegate: TarnListTile {
                            id: choice
                            required property var modelData
                            required property int index
                            objectName: choice.modelData.rowKey
                            width: ListView.view ? ListView.view.width : 0
                            tappable: true
                            title: choice.modelData.labelKey !== "" ? Texts.t(choice.modelData.labelKey) : choice.modelData.label
                            Accessible.name: title
                            Accessible.role: Accessible.RadioButton
                            Accessible.checkable: true
                            Accessible.checked: choice.modelData.marked
                            Accessible.onPressAction: choice.pick()
                            trailing: choice.modelData.marked ? markComp : null
                            function pick() {
                                dnd.choose(choice.modelData.statusId)
                                picker.close()
                            }
                            onTapped: choice.pick()
                            Component { id: markComp; TarnIcon { code: TarnIcons.check; size: 20; color: TarnTokens.accent } }
                        }
                    }
                }
            }
        }
    }
}
