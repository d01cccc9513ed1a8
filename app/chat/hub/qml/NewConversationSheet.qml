pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Chat
import Tarn.Design

// A direct conversation with one colleague (a tap on the colleague starts it), or a group room:
// people first, then the photo, the name, the description and the room's rules.
Rectangle {
    id: sheet
    objectName: "chat-new-sheet"
    radius: 16
    color: TarnTokens.surfaceElevated
    // The content scrolls when the window is too short for it (the room's rules open); the
    // actions stay at the bottom, in reach.
    implicitHeight: column.implicitHeight + actions.height + 40
    signal cancelled()
    signal done(string roomId)
    Keys.onEscapePressed: sheet.cancelled()

    NewConversationState {
        id: st
        onFinished: (roomId) => sheet.done(roomId)
        onToast: (key) => TarnItems.showToast(sheet, Texts.t(key), {})
    }
    Component.onCompleted: st.start()

    Flickable {
        id: scroller
        objectName: "chat-new-scroll"
        x: 16; y: 16
        width: parent.width - 32
        height: parent.height - actions.height - 40
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height
        B.ScrollBar.vertical: B.ScrollBar { policy: scroller.interactive ? B.ScrollBar.AlwaysOn : B.ScrollBar.AlwaysOff }
        // A control reached by Tab scrolls into view.
        function reveal(item) {
            for (let p = item; p; p = p.parent) {
                if (p !== column) continue
                const top = item.mapToItem(column, 0, 0).y
                if (top < scroller.contentY) scroller.contentY = top
                else if (top + item.height > scroller.contentY + scroller.height)
                    scroller.contentY = Math.min(top + item.height - scroller.height, scroller.contentHeight - scroller.height)
                return
            }
        }
        Connections {
            target: sheet.Window.window
            function onActiveFocusItemChanged() { scroller.reveal(sheet.Window.window.activeFocusItem) }
        }
        Column {
            id: column
            width: scroller.width
            spacing: 8
            Row {
                spacing: 8
                TarnIconButton {
                    objectName: "chat-back"
                    visible: st.step === 1
                    enabled: !st.busy
                    icon: TarnIcons.chevronLeft
                    tooltip: Texts.t("app.chat_members.back")
                    onClicked: st.back()
                }
                TarnLabel {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Texts.t(st.step === 1 ? "app.chat_members.details" : "app.chat.new")
                    textStyle: "title"
                }
            }

            // Step 0: people.
            Column {
                visible: st.step === 0
                width: parent.width
                spacing: 8
                TarnSegmented {
                    objectName: "chat-kind"
                    width: parent.width
                    options: st.groupOffered
                             ? [{ value: "direct", label: Texts.t("app.chat.kind_direct") }, { value: "group", label: Texts.t("app.chat.kind_group") }]
                             : [{ value: "direct", label: Texts.t("app.chat.kind_direct") }]
                    selected: st.isGroup ? "group" : "direct"
                    onChanged: (value) => st.isGroup = value === "group"
                }
                TarnNotice {
                    objectName: "chat-create-denied"
                    visible: !st.groupOffered
                    width: parent.width
                    message: Texts.t("app.chat_x.create_denied")
                }
                TarnSearchInput {
                    width: parent.width
                    fieldKey: "chat-people-search"
                    hint: Texts.t("app.chat_members.search")
                    clearTooltip: Texts.t("app.chat.cancel")
                    onChanged: (text) => st.people.query = text
                }
                TarnLabel {
                    objectName: "chat-picked-none"
                    visible: st.isGroup && st.people.pickedCount === 0
                    text: Texts.t("app.chat_members.picked_none")
                    color: TarnTokens.textSecondary
                }
                Flow {
                    visible: st.isGroup && st.people.pickedCount > 0
                    width: parent.width
                    spacing: 4
                    Repeater {
                        model: st.people.picked
                        delegate: TarnFilterChip {
                            required property string userId
                            required property string pickedName
                            objectName: "chat-picked-" + userId
                            label: pickedName
                            selected: true
                            Accessible.name: Texts.t("app.chat_members.remove_picked", { "name": pickedName })
                            onChanged: st.people.toggle(userId)
                        }
                    }
                }
                TarnNotice {
                    visible: st.people.loadFailed
                    width: parent.width
                    tone: "danger"
                    message: Texts.t("app.chat_members.load_failed")
                }
                TarnSpinner { visible: !st.people.loaded && !st.people.loadFailed }
                TarnLabel {
                    objectName: "chat-people-none"
                    visible: st.people.loaded && people.count === 0
                    text: Texts.t(st.people.count === 0 ? "app.chat.no_people" : "app.chat_members.no_match")
                    color: TarnTokens.textSecondary
                }
                ListView {
                    id: people
                    objectName: "chat-people"
                    visible: count > 0
                    width: parent.width
                    height: Math.min(count * 52, Math.max(160, (sheet.Window.window ? sheet.Window.window.height : 600) * 0.4))
                    clip: true
                    model: st.people.rows
                    delegate: Item {
                        id: person
                        required property string userId
                        required property string name
                        required property string extension
                        required property bool picked
                        objectName: "chat-person-" + userId
                        width: people.width
                        height: 52
                        MouseArea {
                            anchors.fill: parent
                            onClicked: st.isGroup ? st.people.toggle(person.userId) : st.pickAndStart(person.userId)
                        }
                        TarnAvatar { x: 4; anchors.verticalCenter: parent.verticalCenter; size: 40; name: person.name }
                        Column {
                            x: 56
                            anchors.verticalCenter: parent.verticalCenter
                            TarnLabel { text: person.name; textFormat: Text.PlainText; textStyle: "body" }
                            TarnLabel { text: person.extension; textFormat: Text.PlainText; textStyle: "caption"; color: TarnTokens.textSecondary }
                        }
                        TarnIcon {
                            visible: st.isGroup
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            code: TarnIcons.check
                            size: 20
                            color: person.picked ? TarnTokens.accent : TarnTokens.border
                        }
                    }
                }
            }

            // Step 1: the group's details.
            Column {
                visible: st.step === 1
                width: parent.width
                spacing: 8
                // The group's photo: picked, cropped to a square, sent once the room exists.
                Row {
                    spacing: 12
                    TarnAvatar {
                        objectName: "chat-new-photo-preview"
                        anchors.verticalCenter: parent.verticalCenter
                        size: 56
                        name: st.details.name
                        image: st.details.photo
                    }
                    TarnButton {
                        objectName: "chat-new-photo"
                        anchors.verticalCenter: parent.verticalCenter
                        variant: "secondary"
                        size: "small"
                        enabled: !st.busy
                        label: Texts.t(st.details.photo !== "" ? "app.chat_x.avatar_change" : "app.chat_x.avatar_add")
                        onClicked: photoPicker.item ? (photoPicker.item as RoomAvatarPicker).open() : photoPicker.active = true
                    }
                }
                TarnTextField {
                    objectName: "chat-group-name"
                    inputKey: "chat-group-name-input"
                    width: parent.width
                    label: Texts.t("app.chat.group_name")
                    maxLength: 100
                    text: st.details.name
                    onEdited: (text) => st.details.name = text
                }
                TarnLabel {
                    objectName: "chat-new-member-count"
                    text: Texts.t("app.chat_members.members_count", { "count": st.people.pickedCount })
                    color: TarnTokens.textSecondary
                }
                TarnListTile {
                    objectName: "chat-new-advanced"
                    width: parent.width
                    title: Texts.t("app.chat_members.advanced")
                    subtitle: st.details.advancedOpen ? "" : Texts.t("app.chat_members.advanced_hint")
                    tappable: true
                    chevron: true
                    onTapped: st.details.toggleAdvanced()
                }
                Column {
                    visible: st.details.advancedOpen
                    width: parent.width
                    spacing: 8
                    TarnTextField {
                        objectName: "chat-new-description"
                        inputKey: "chat-new-description-input"
                        width: parent.width
                        label: Texts.t("app.chat_x.description")
                        maxLines: 3
                        maxLength: 500
                        text: st.details.description
                        onEdited: (text) => st.details.description = text
                    }
                    PostChoicePicker {
                        objectName: "chat-new-type"
                        width: parent.width
                        selected: st.details.postChoice
                        onChosen: (value) => st.details.postChoice = value
                    }
                    JoinChoicePicker {
                        objectName: "chat-new-visibility"
                        width: parent.width
                        selected: st.details.joinChoice
                        onChosen: (value) => st.details.joinChoice = value
                    }
                    TarnLabel {
                        visible: st.details.joinChoice !== "invited"
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: Texts.t("app.chat_x.members_optional")
                        color: TarnTokens.textSecondary
                    }
                }
            }

            TarnLabel {
                objectName: "chat-new-invalid"
                visible: st.attempted && !st.valid
                width: parent.width
                wrapMode: Text.WordWrap
                text: Texts.t("app.chat.err.group")
                color: TarnTokens.danger
            }
            TarnLabel {
                objectName: "chat-new-error"
                visible: st.errorKey !== ""
                width: parent.width
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: st.errorKey === "" ? "" : Texts.t(st.errorKey) + (st.errorDetail !== "" ? " " + st.errorDetail : "")
                color: TarnTokens.danger
            }
        }
    }
    // The file dialog is loaded only when asked for (the page works where the dialogs module is missing).
    Loader {
        id: photoPicker
        active: false
        source: "qrc:/Tarn/Chat/RoomAvatarPicker.qml"
        onLoaded: {
            const picker = photoPicker.item as RoomAvatarPicker
            picker.picked.connect((file) => photoCrop.openFor(file))
            picker.open()
        }
    }
    AvatarCropSlot {
        id: photoCrop
        onCropped: (jpeg) => st.details.setPhoto(jpeg)
    }
    Row {
        id: actions
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        spacing: 8
        TarnButton {
            objectName: "chat-new-cancel"
            variant: "ghost"
            label: Texts.t("app.chat.cancel")
            onClicked: sheet.cancelled()
        }
        TarnButton {
            objectName: "chat-next"
            visible: st.isGroup && st.step === 0
            label: Texts.t("app.chat_members.next")
            onClicked: st.next()
        }
        TarnButton {
            objectName: "chat-start"
            visible: st.isGroup && st.step === 1
            loading: st.busy
            label: Texts.t("app.chat.start")
            onClicked: st.create()
        }
    }
}
