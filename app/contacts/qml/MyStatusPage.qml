pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import Tarn.Contacts
import Tarn.Design

// Route "/settings/my-status": the quick status chips, the own-status row that opens the list of
// every status, the clear-after choice of a custom status and the status editor.
Item {
    id: root
    objectName: "my-status-page"
    property var route

    MyStatusPanelState {
        id: panel
        onClearAfterWanted: (statusId, defaultChoice) => {
            statusSheet.close()
            clearSheet.statusId = statusId
            clearSheet.selected = defaultChoice
            customEnd.text = panel.customEndDefault()
            clearSheet.open()
        }
    }
    StatusEditorState {
        id: editor
        onClosed: (done) => editorSheet.close()
    }
    MyProfileHeaderState { id: me }
    Component.onCompleted: { panel.start(); me.start() }

    function openEditor(statusId) {
        statusSheet.close()
        editor.open(statusId)
        editorSheet.title = Texts.t(statusId === "" ? "app.mystatus.new_title" : "app.mystatus.edit_title")
        editorSheet.open()
    }

    SimplePage {
        anchors.fill: parent
        title: Texts.t("app.team.my_status")

        // The user's own header: the avatar (a tap changes the photo), the name, the extension.
        Column {
            objectName: "my-profile"
            width: parent.width
            spacing: 12
            Item {
                id: avatarBox
                objectName: "avatar-change"
                width: 96; height: 96
                anchors.horizontalCenter: parent.horizontalCenter
                readonly property bool usable: me.userId !== "" && !me.busy
                activeFocusOnTab: avatarBox.usable
                Accessible.role: Accessible.Button
                Accessible.name: Texts.t("app.avatar.change")
                Accessible.onPressAction: if (avatarBox.usable) avatarSheet.open()
                Keys.onPressed: (e) => { if (avatarBox.usable && TarnFocus.activates(e.key)) { e.accepted = true; avatarSheet.open() } }
                TarnAvatar {
                    objectName: "my-avatar"
                    anchors.centerIn: parent
                    size: 96
                    name: me.nameLoading ? " " : (me.name !== "" ? me.name : "?")
                    image: me.photo
                    presence: me.presence
                }
                TarnSpinner { anchors.centerIn: parent; width: 20; height: 20; visible: me.busy }
                TarnFocusRing { radius: height / 2 }
                MouseArea {
                    anchors.fill: parent
                    enabled: avatarBox.usable
                    cursorShape: Qt.PointingHandCursor
                    onClicked: avatarSheet.open()
                }
            }
            Rectangle {
                objectName: "my-name-loading"
                visible: me.nameLoading
                width: 160; height: 24; radius: 12
                anchors.horizontalCenter: parent.horizontalCenter
                color: TarnTokens.surfaceElevated
                Accessible.name: Texts.t("app.polish.loading")
            }
            TarnLabel {
                objectName: "my-name"
                visible: !me.nameLoading
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textStyle: "title"
                textFormat: Text.PlainText
                text: me.name !== "" ? me.name : Texts.t("app.avatar.profile")
            }
            TarnLabel {
                objectName: "my-extension"
                readonly property string line: {
                    const parts = []
                    if (me.extension !== "") parts.push(Texts.t("app.accounts.ext", { ext: me.extension }))
                    if (me.server !== "") parts.push(me.server)
                    return parts.join(" · ")
                }
                visible: line !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                color: TarnTokens.textSecondary
                textFormat: Text.PlainText
                text: line
            }
            TarnLabel {
                objectName: "avatar-notice"
                visible: me.noticeKey !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                color: me.noticeKey === "app.avatar.failed" ? TarnTokens.danger : TarnTokens.textSecondary
                text: Texts.t(me.noticeKey)
            }
        }

        TarnSkeletonList {
            objectName: "me-status-loading"
            width: parent.width
            height: 48
            rowCount: 1
            visible: panel.loading
            semanticsLabel: Texts.t("app.polish.loading")
        }
        Flow {
            id: chips
            objectName: "me-status-chips"
            width: parent.width
            spacing: 8
            visible: panel.loaded && chipRepeater.count > 0
            Accessible.name: Texts.t("app.me.status_label")
            Repeater {
                id: chipRepeater
                model: panel.chips
                delegate: TarnChip {
                    id: chip
                    required property string chipKey
                    required property string labelKey
                    required property bool selected
                    objectName: "me-status-" + chip.chipKey
                    label: Texts.t(chip.labelKey)
                    icon: chip.selected ? TarnIcons.check : 0
                    enabled: !panel.quickSaving
                    onTapped: panel.applyQuick(chip.chipKey)
                }
            }
        }
        TarnLabel {
            objectName: "me-status-failed"
            width: parent.width
            visible: panel.quickFailed
            horizontalAlignment: Text.AlignHCenter
            color: TarnTokens.danger
            text: Texts.t("app.team.my_status_failed")
        }
        TarnSection {
            width: parent.width
            visible: panel.tileShown
            TarnListTile {
                objectName: "own-status"
                width: parent ? parent.width : 0
                tappable: !panel.tileSaving
                enabled: !panel.tileSaving
                title: panel.tileTitle !== "" ? panel.tileTitle : Texts.t(panel.tileTitleKey)
                subtitle: {
                    const parts = []
                    if (panel.tileSubtitleKey !== "") parts.push(Texts.t(panel.tileSubtitleKey))
                    if (panel.inForceUntil !== "") parts.push(Texts.t("app.mystatus.until", { time: panel.inForceUntil }))
                    return parts.join(" · ")
                }
                chevron: true
                leading: Component {
                    Item {
                        width: 28; height: 28
                        TarnLabel {
                            objectName: "own-status-emoji"
                            anchors.centerIn: parent
                            visible: panel.tileEmoji !== ""
                            text: panel.tileEmoji
                            font.pixelSize: 22
                        }
                        TarnIcon {
                            objectName: "own-status-icon"
                            anchors.centerIn: parent
                            visible: panel.tileEmoji === ""
                            code: TarnIcons.person
                        }
                    }
                }
                trailing: panel.tileSaving ? spinner : null
                onTapped: statusSheet.open()
            }
        }
        Component { id: spinner; TarnSpinner { width: 20; height: 20 } }
        TarnLabel {
            objectName: "own-status-failed"
            width: parent.width
            visible: panel.tileFailed
            color: TarnTokens.danger
            text: Texts.t("app.team.my_status_failed")
        }
    }

    PeopleSheet {
        id: statusSheet
        objectName: "own-status-sheet"
        title: Texts.t("app.team.my_status")
        closeTooltip: Texts.t("app.common.close")
        Repeater {
            model: panel.statuses
            delegate: Item {
                id: statusRow
                required property string statusId
                required property string titleKey
                required property string label
                required property string dot
                required property string emoji
                required property bool inForce
                required property bool custom
                width: parent ? parent.width : 0
                height: tile.height
                // The edit button sits beside the row, so a tap on it does not pick the status.
                TarnListTile {
                    id: tile
                    objectName: "own-status-" + statusRow.statusId
                    width: parent.width - (statusRow.custom ? 48 : 0)
                    tappable: true
                    title: statusRow.titleKey !== "" ? Texts.t(statusRow.titleKey) : statusRow.label
                    leading: Component {
                        Item {
                            width: 36; height: 36
                            objectName: "status-mark-" + statusRow.statusId
                            TarnLabel { anchors.centerIn: parent; visible: statusRow.emoji !== ""; text: statusRow.emoji; font.pixelSize: 22 }
                            PresenceRingPainter {
                                anchors.centerIn: parent
                                width: 22; height: 22
                                visible: statusRow.emoji === ""
                                presence: statusRow.dot
                                readonly property avatarLook look: TarnRules.avatar(TarnTheme.state, "", 22, statusRow.dot, false)
                                colour: look.ringColour
                                strokeWidth: 4
                                outlineColour: TarnTokens.surfaceElevated
                            }
                        }
                    }
                    trailing: statusRow.inForce ? checkMark : null
                    onTapped: {
                        if (!statusRow.custom) statusSheet.close()
                        panel.pick(statusRow.statusId)
                    }
                }
                TarnIconButton {
                    objectName: "own-status-edit-" + statusRow.statusId
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: statusRow.custom
                    icon: TarnIcons.settings
                    tooltip: Texts.t("app.mystatus.edit_named", { name: statusRow.label })
                    onClicked: root.openEditor(statusRow.statusId)
                }
            }
        }
        TarnListTile {
            objectName: "own-status-add-custom"
            width: parent ? parent.width : 0
            tappable: true
            title: Texts.t("app.mystatus.add_custom")
            leading: Component { TarnIcon { code: TarnIcons.plus } }
            onTapped: root.openEditor("")
        }
    }

    PeopleSheet {
        id: clearSheet
        objectName: "clear-after-sheet"
        property string statusId: ""
        property string selected: "never"
        title: Texts.t("app.mystatus.clear_title")
        closeTooltip: Texts.t("app.common.close")
        Repeater {
            model: panel.clearChoices
            delegate: TarnListTile {
                id: clearChoice
                required property string modelData
                objectName: "clear-" + clearChoice.modelData
                width: parent ? parent.width : 0
                tappable: true
                title: Texts.t("app.mystatus.clear_" + clearChoice.modelData)
                trailing: clearChoice.modelData === clearSheet.selected ? checkMark : null
                onTapped: {
                    if (clearChoice.modelData === "custom") { clearSheet.selected = "custom"; return }
                    clearSheet.close()
                    panel.applyWithClear(clearSheet.statusId, clearChoice.modelData)
                }
            }
        }
        TarnTextField {
            id: customEnd
            objectName: "clear-custom-end"
            inputKey: "clear-custom-end-input"
            width: parent ? parent.width : 0
            visible: clearSheet.selected === "custom"
            label: Texts.t("app.mystatus.custom_end")
        }
        TarnButton {
            objectName: "clear-custom-apply"
            visible: clearSheet.selected === "custom"
            label: Texts.t("app.mystatus.apply")
            onClicked: {
                clearSheet.close()
                panel.applyWithClear(clearSheet.statusId, "custom", customEnd.text)
            }
        }
    }
    Component { id: checkMark; TarnIcon { code: TarnIcons.check } }

    PeopleSheet {
        id: editorSheet
        objectName: "custom-status-sheet"
        closeTooltip: Texts.t("app.common.close")
        StatusEditorForm {
            width: parent ? parent.width : 0
            editor: editor
        }
    }

    FileDialog {
        id: pictureDialog
        objectName: "avatar-picture-dialog"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Images (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"]
        title: Texts.t("app.avatar.choose")
        onAccepted: cropSheet.openFor(pictureDialog.selectedFile)
    }
    AvatarCropSheet {
        id: cropSheet
        onCropped: (jpeg) => me.useJpeg(jpeg)
    }
    PeopleSheet {
        id: avatarSheet
        objectName: "avatar-sheet"
        title: Texts.t("app.avatar.title")
        closeTooltip: Texts.t("app.common.close")
        TarnLabel {
            width: parent ? parent.width : 0
            maximumLineCount: 8
            color: TarnTokens.textSecondary
            text: Texts.t("app.avatar.crop_hint")
        }
        TarnSection {
            width: parent ? parent.width : 0
            TarnListTile {
                objectName: "avatar-choose"
                width: parent ? parent.width : 0
                tappable: true
                title: Texts.t("app.avatar.choose")
                onTapped: { avatarSheet.close(); pictureDialog.open() }
            }
            TarnListTile {
                objectName: "avatar-remove"
                width: parent ? parent.width : 0
                visible: me.hasPhoto
                tappable: true
                destructive: true
                title: Texts.t("app.avatar.remove")
                onTapped: { avatarSheet.close(); me.removePhoto() }
            }
        }
    }
}
