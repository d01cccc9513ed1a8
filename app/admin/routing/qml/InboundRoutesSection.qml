pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Admin
import Tarn.Auth
import Tarn.Design
import Tarn.Registry

// The inbound numbers: each number, its route's name and where it goes; a caller who may change
// them taps a number to point it at another published IVR (picked, then asked).
Item {
    id: section
    objectName: "admin-routes"
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, section.rev, args === undefined ? {} : args) }

    InboundRoutesState {
        id: st
        objectName: "admin-routes-state"
        onToast: (key, args) => TarnItems.showToast(section, section.t(key, args), {})
        onReloaded: pull.done()
    }
    onRevChanged: st.setTextLookup((key, args) => section.t(key, args))
    Component.onCompleted: {
        st.setScreen(AuthServices.stepUp, section)
        st.setTextLookup((key, args) => section.t(key, args))
        st.start()
    }

    TarnSkeletonList { visible: st.phase === "loading"; width: parent.width; rowCount: 6 }
    TarnErrorPanel {
        visible: st.phase === "error"
        width: parent.width - 24; x: 12
        bounded: false
        panelKey: "admin-routes-error"
        retryKey: "admin-routes-retry"
        message: section.t(st.errorKey)
        canRetry: true
        retryLabel: section.t("app.panels.retry")
        onRetry: st.reload()
    }
    TarnEmptyState {
        visible: st.phase === "empty"
        width: parent.width; height: 220
        titleKey: "admin-routes-empty"
        icon: TarnIcons.phone
        title: section.t("app.admin.ivr_no_numbers")
    }
    ListView {
        id: list
        objectName: "admin-routes-list"
        visible: st.phase === "list"
        anchors.fill: parent
        clip: true
        model: st.rows
        Accessible.role: Accessible.List
        Accessible.name: section.t("app.admin.ivr_numbers")
        delegate: TarnListTile {
            id: row
            required property string routeId
            required property string rowTitle
            required property string rowSubtitle
            required property bool off
            objectName: "admin-route-" + routeId
            width: ListView.view ? ListView.view.width : 0
            title: rowTitle
            subtitle: rowSubtitle
            chevron: st.canSwitch || st.switchingId !== ""
            tappable: st.canSwitch
            Accessible.name: rowTitle + ", " + rowSubtitle + (off ? ", " + section.t("app.admin.ivr_route_off") : "")
            leading: Component { TarnIconTile { icon: TarnIcons.phoneIncoming } }
            trailing: st.switchingId === row.routeId ? spinner : (row.off ? offPill : null)
            Component {
                id: spinner
                TarnSpinner { objectName: "admin-route-busy-" + row.routeId; size: 20 }
            }
            Component {
                id: offPill
                TarnStatusPill { text: section.t("app.admin.ivr_route_off"); tone: "neutral" }
            }
            onTapped: if (st.canSwitch) st.startSwitch(row.routeId)
        }
    }
    TarnRefreshable {
        id: pull
        objectName: "admin-routes-refresh"
        anchors.fill: parent
        flickable: list
        onRefresh: st.reload()
    }

    // The IVR picker: every IVR; the current one and unpublished ones cannot be chosen.
    B.Popup {
        id: picker
        objectName: "admin-ivr-pick-sheet"
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 400
        modal: true
        focus: true
        padding: 0
        dim: false
        visible: st.pickingId !== ""
        closePolicy: B.Popup.CloseOnEscape
        onClosed: st.answerPick("")
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        TarnDialog {
            anchors.fill: parent
            title: section.t("app.admin.ivr_pick_title", {name: st.pickingName})
            content: Component {
                Column {
                    objectName: "admin-ivr-pick"
                    width: 320
                    Component.onCompleted: if (choices.count > 0) choices.itemAt(0).forceActiveFocus()
                    Connections {
                        target: picker
                        function onOpened() { if (choices.count > 0) choices.itemAt(0).forceActiveFocus() }
                    }
                    Repeater {
                        id: choices
                        model: st.choices
                        delegate: TarnListTile {
                            id: choice
                            required property string ivrId
                            required property string ivrName
                            required property bool isCurrent
                            required property bool isPublished
                            readonly property bool can: choice.isPublished && !choice.isCurrent
                            objectName: "admin-ivr-pick-" + choice.ivrId
                            width: 320
                            title: choice.ivrName
                            subtitle: choice.isPublished ? "" : section.t("app.admin.ivr_not_published")
                            tappable: choice.can
                            enabled: choice.can
                            activeFocusOnTab: true
                            Accessible.name: title + (subtitle !== "" ? ", " + subtitle : "")
                            Accessible.checkable: true
                            Accessible.checked: choice.isCurrent
                            leading: Component {
                                TarnIcon {
                                    code: choice.isCurrent ? TarnIcons.check : TarnIcons.keypad
                                    size: 20
                                    color: choice.isCurrent ? TarnTokens.accent : TarnTokens.textSecondary
                                }
                            }
                            Keys.onReturnPressed: if (choice.can) st.answerPick(choice.ivrId)
                            onTapped: if (choice.can) st.answerPick(choice.ivrId)
                        }
                    }
                }
            }
            actions: [
                TarnButton {
                    objectName: "admin-ivr-pick-cancel"
                    variant: "ghost"
                    label: section.t("app.admin.cancel")
                    Accessible.name: label
                    onClicked: st.answerPick("")
                }
            ]
        }
    }
    RoutingConfirm { state: st }
}
