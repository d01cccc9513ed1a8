pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Design
import Tarn.Recents

// Routes "/settings/starred" and "/settings/vip": the desk keys, favourite colleagues and
// numbers, and VIP callers in one list. A colleague's row carries a presence lamp that follows
// the realtime presence; each row stars, marks VIP and calls.
SimplePage {
    id: page
    objectName: "starred-page"
    property var route
    title: Texts.t("app.starred.title")
    refreshKey: "starred-refresh"
    onRefreshRequested: starred.refresh()

    StarredPanelState {
        id: starred
        onAdded: addField.text = ""
        onSaveFailed: page.toast(Texts.t("app.starred.save_failed"))
        onRefreshed: page.refreshDone()
    }
    Component.onCompleted: starred.start()
    function toast(message) {
        TarnItems.showToast(page.parent, message, {})
    }

    TarnLabel {
        objectName: "starred-sign-in-needed"
        visible: starred.signInNeeded
        width: parent.width
        wrapMode: Text.Wrap
        text: Texts.t("app.panels.sign_in_needed")
    }
    TarnSpinner {
        objectName: "starred-loading"
        visible: !starred.signInNeeded && starred.loading
        anchors.horizontalCenter: parent.horizontalCenter
        Accessible.name: Texts.t("app.polish.loading")
    }
    Column {
        width: parent.width
        spacing: 12
        visible: !starred.signInNeeded && starred.loadFailed
        TarnLabel {
            objectName: "starred-load-failed"
            width: parent.width
            wrapMode: Text.Wrap
            text: Texts.t("app.panels.load_failed")
        }
        TarnButton {
            objectName: "starred-retry"
            variant: "secondary"
            size: "small"
            label: Texts.t("app.hub.retry")
            onClicked: starred.retry()
        }
    }
    Column {
        id: body
        width: parent.width
        spacing: 12
        visible: !starred.signInNeeded && !starred.loading && !starred.loadFailed
        TarnLabel {
            objectName: "starred-intro"
            width: parent.width
            wrapMode: Text.Wrap
            color: TarnTokens.textSecondary
            text: Texts.t("app.starred.intro")
        }
        Row {
            width: parent.width
            spacing: 8
            QtObject { id: addField; property string text: "" }
            TarnTextField {
                objectName: "starred-add"
                width: parent.width - addButton.width - 8
                inputKey: "starred-add-field"
                label: Texts.t("app.starred.add_hint")
                text: addField.text
                error: starred.addError !== "" ? Texts.t(starred.addError) : ""
                onEdited: (text) => addField.text = text
                onSubmitted: starred.add(addField.text)
            }
            TarnIconButton {
                id: addButton
                objectName: "starred-add-button"
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 4
                icon: TarnIcons.plus
                tooltip: Texts.t("app.starred.add")
                onClicked: starred.add(addField.text)
            }
        }
        TarnButton {
            objectName: "starred-pick"
            variant: "ghost"
            size: "small"
            label: Texts.t("app.starred.pick")
            onClicked: if (starred.offerTeam()) picker.open()
        }
        TarnSegmented {
            objectName: "starred-filters"
            width: parent.width
            selected: starred.filter
            options: [{ key: "starred-filter-all", value: "all", label: Texts.t("app.starred.filter.all") },
                      { key: "starred-filter-favourites", value: "favourites", label: Texts.t("app.starred.filter.favourites") },
                      { key: "starred-filter-vip", value: "vip", label: Texts.t("app.starred.filter.vip") },
                      { key: "starred-filter-keys", value: "keys", label: Texts.t("app.starred.filter.keys") }]
            onChanged: (value) => starred.setFilter(value)
        }
        TarnLabel {
            objectName: "starred-live-off"
            visible: starred.liveOff
            width: parent.width
            wrapMode: Text.Wrap
            textStyle: "caption"
            color: TarnTokens.textSecondary
            text: Texts.t("app.team.live_off")
        }
        TarnNotice {
            objectName: "starred-forbidden"
            visible: starred.forbidden
            width: parent.width
            height: visible ? implicitHeight : 0
            tone: "warning"
            message: Texts.t("app.starred.config_forbidden")
        }
        TarnEmptyState {
            objectName: "starred-empty"
            visible: starred.count === 0
            width: parent.width
            height: visible ? 200 : 0
            icon: TarnIcons.star
            title: Texts.t("app.starred.empty_title")
            message: Texts.t("app.starred.empty")
        }
        TarnSection {
            objectName: "starred-list"
            width: parent.width
            visible: starred.count > 0
            Repeater {
                model: starred.rows
                delegate: TarnListTile {
                    id: row
                    required property string number
                    required property string name
                    required property string detail
                    required property bool favourite
                    required property bool vip
                    required property bool speedDial
                    required property string lamp
                    objectName: "starred-row-" + row.number
                    width: parent ? parent.width : 0
                    title: row.name
                    subtitle: row.detail
                    leading: Component {
                        Item {
                            width: 40; height: 40
                            TarnIcon {
                                visible: row.speedDial
                                anchors.centerIn: parent
                                code: TarnIcons.keypad
                                size: 24
                                color: TarnTokens.textSecondary
                            }
                            TarnAvatar {
                                objectName: "starred-lamp-" + row.number
                                visible: !row.speedDial
                                size: 40
                                name: row.name
                                presence: row.lamp
                            }
                        }
                    }
                    trailing: Component {
                        Row {
                            spacing: 4
                            TarnIconButton {
                                objectName: "starred-fav-" + row.number
                                icon: TarnIcons.star
                                selected: row.favourite
                                tooltip: Texts.t(row.favourite ? "app.starred.fav_remove" : "app.starred.fav_add", { name: row.name })
                                onClicked: starred.toggleFavourite(row.number)
                            }
                            TarnIconButton {
                                objectName: "starred-vip-" + row.number
                                icon: TarnIcons.bell
                                selected: row.vip
                                tooltip: Texts.t(row.vip ? "app.starred.vip_remove" : "app.starred.vip_add", { name: row.name })
                                onClicked: starred.toggleVip(row.number)
                            }
                            TarnIconButton {
                                objectName: "starred-call-" + row.number
                                icon: TarnIcons.phone
                                tooltip: Texts.t("app.starred.call", { name: row.name })
                                onClicked: starred.call(row.number)
                            }
                        }
                    }
                }
            }
        }
        TarnButton {
            objectName: "starred-refresh-button"
            variant: "ghost"
            size: "small"
            label: Texts.t("app.starred.refresh")
            onClicked: page.startRefresh()
        }
    }

    B.Popup {
        id: picker
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 300
        modal: true
        focus: true
        padding: 0
        dim: false
        closePolicy: B.Popup.CloseOnEscape | B.Popup.CloseOnPressOutside
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        contentItem: Item {
            Rectangle {
                width: Math.min(480, parent.width)
                height: parent.height * 0.5625
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                radius: 16
                color: TarnTokens.surface
                ListView {
                    objectName: "starred-team-list"
                    anchors.fill: parent
                    anchors.margins: 8
                    clip: true
                    model: starred.team
                    delegate: TarnListTile {
                        id: member
                        required property string userId
                        required property string memberName
                        required property string extension
                        objectName: "starred-team-" + member.userId
                        width: ListView.view.width
                        tappable: true
                        title: member.memberName
                        subtitle: member.extension
                        onTapped: { picker.close(); starred.pick(member.userId) }
                    }
                }
            }
        }
    }
}
