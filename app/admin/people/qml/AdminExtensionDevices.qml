pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Admin
import Tarn.Auth
import Tarn.Design
import Tarn.Registry

// One extension's devices: the summary, a card per device with its kind, status dot and line,
// and, for an administrator who may change devices, a revoke behind the card's menu.
Item {
    id: view
    objectName: "admin-devices-page"
    property string extensionId: ""
    property string title: ""
    property bool showBack: false
    signal closed()
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, view.rev, args === undefined ? {} : args) }
    Keys.onEscapePressed: view.closed()

    AdminExtensionDevicesState {
        id: st
        objectName: "admin-devices-state"
        extensionId: view.extensionId
        onReloaded: pull.done()
        onToast: (key, args) => TarnItems.showToast(view, view.t(key, args), {})
    }
    Component.onCompleted: st.setScreen(AuthServices.stepUp, view)

    Item {
        id: bar
        width: parent.width; height: 52
        TarnIconButton {
            objectName: "admin-devices-back"
            visible: view.showBack
            x: 4; anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.chevronLeft
            tooltip: view.t("app.me.back_to_me")
            onClicked: view.closed()
        }
        TarnLabel {
            objectName: "admin-devices-title"
            x: view.showBack ? 52 : 16
            width: parent.width - x - 56
            anchors.verticalCenter: parent.verticalCenter
            text: view.title
            textStyle: "headline"
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        TarnIconButton {
            objectName: "admin-devices-refresh"
            anchors.right: parent.right; anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.refresh
            tooltip: view.t("app.admin.refresh")
            onClicked: st.reload()
        }
    }
    Item {
        id: body
        y: bar.height
        width: parent.width
        height: parent.height - y
        TarnSpinner {
            visible: st.phase === "loading"
            anchors.centerIn: parent
            width: 28; height: 28
            Accessible.name: view.t("app.polish.loading")
        }
        TarnErrorPanel {
            visible: st.phase === "error"
            width: parent.width - 24; x: 12
            bounded: false
            panelKey: "admin-devices-error"
            retryKey: "admin-devices-retry"
            message: view.t(st.errorKey)
            canRetry: true
            retryLabel: view.t("app.panels.retry")
            onRetry: st.reload()
        }
        TarnEmptyState {
            visible: st.phase === "empty"
            width: parent.width; height: 220
            titleKey: "admin-devices-empty"
            icon: TarnIcons.devices
            title: view.t("app.admin.devices_none")
        }
        TarnLabel {
            id: summary
            objectName: "admin-devices-summary"
            visible: st.phase === "list"
            x: 16
            width: parent.width - 32
            text: view.t("app.admin.devices_summary", {online: st.online, total: st.total})
            color: TarnTokens.textSecondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ListView {
            id: list
            objectName: "admin-devices-list"
            visible: st.phase === "list"
            y: summary.height + 8
            width: parent.width
            height: parent.height - y
            clip: true
            model: st.rows
            Accessible.role: Accessible.List
            Accessible.name: view.title
            delegate: TarnListTile {
                id: card
                required property string deviceId
                required property string cardTitle
                required property string kindName
                required property string statusKey
                required property var statusArgs
                required property string detailLine
                required property bool online
                required property bool revoked
                readonly property string kindText: view.t("app.admin.device_kind_" + kindName)
                readonly property bool canRevoke: st.canRevoke && !revoked
                objectName: "admin-device-" + deviceId
                width: ListView.view ? ListView.view.width : 0
                title: cardTitle + " · " + kindText
                subtitle: view.t(statusKey, statusArgs)
                extraLine: detailLine
                Accessible.name: title + ", " + subtitle + (detailLine !== "" ? ", " + detailLine : "")
                leading: Component {
                    Item {
                        width: 36; height: 36
                        TarnIconTile {
                            icon: card.kindName === "desk" ? TarnIcons.phone
                                : card.kindName === "web" ? TarnIcons.globe : TarnIcons.smartphone
                            tone: card.revoked ? "missed" : card.online ? "available" : ""
                        }
                        Rectangle {
                            objectName: "admin-device-dot-" + (card.online ? "on" : "off")
                            x: 26; y: 26
                            width: 11; height: 11; radius: 6
                            border.width: 2; border.color: TarnTokens.background
                            color: card.revoked ? TarnTokens.danger : card.online ? TarnTokens.success : TarnTokens.textTertiary
                        }
                    }
                }
                trailing: !card.canRevoke ? null : st.busyId === card.deviceId ? busy : menu
                Component {
                    id: busy
                    TarnSpinner { width: 20; height: 20 }
                }
                Component {
                    id: menu
                    TarnMoreButton {
                        objectName: "admin-device-more-" + card.deviceId
                        tooltip: view.t("app.section_ui.more_actions")
                        title: card.cardTitle
                        enabled: st.busyId === ""
                        actions: [{ label: view.t("app.admin.revoke"), destructive: true,
                                    key: "admin-device-revoke-" + card.deviceId,
                                    run: function() { st.revoke(card.deviceId) } }]
                    }
                }
            }
        }
        TarnRefreshable {
            id: pull
            objectName: "admin-devices-pull"
            anchors.fill: parent
            flickable: list
            onRefresh: st.reload()
        }
    }

    // The revoke question: Escape and Cancel answer no.
    B.Popup {
        id: confirm
        objectName: "admin-revoke-confirm"
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 300
        modal: true
        focus: true
        padding: 0
        dim: false
        visible: st.confirming
        closePolicy: B.Popup.CloseOnEscape
        onClosed: st.answerConfirm(false)
        onOpened: cancelButton.forceActiveFocus()
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        TarnDialog {
            anchors.fill: parent
            title: view.t("app.admin.revoke_title", {name: st.confirmName})
            content: Component {
                TarnLabel {
                    objectName: "admin-revoke-message"
                    text: view.t("app.admin.revoke_message")
                    wrapMode: Text.Wrap
                    color: TarnTokens.textSecondary
                }
            }
            actions: [
                TarnButton {
                    id: cancelButton
                    objectName: "admin-revoke-cancel"
                    variant: "ghost"
                    label: view.t("app.admin.cancel")
                    Accessible.name: label
                    onClicked: st.answerConfirm(false)
                },
                TarnButton {
                    objectName: "admin-revoke-ok"
                    variant: "danger"
                    label: view.t("app.admin.revoke")
                    Accessible.name: label
                    onClicked: st.answerConfirm(true)
                }
            ]
        }
    }
}
