pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Admin
import Tarn.Auth
import Tarn.Design
import Tarn.Registry

// A ring group's page: the takes-calls switch (pausing asks first) and the members by position.
Item {
    id: page
    objectName: "admin-group-detail"
    property string groupId: ""
    property bool showBack: false
    signal closed()
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, page.rev, args === undefined ? {} : args) }
    Keys.onEscapePressed: page.closed()

    RingGroupDetailState {
        id: st
        objectName: "admin-group-state"
        groupId: page.groupId
        onToast: (key, args) => TarnItems.showToast(page, page.t(key, args), {})
    }
    Component.onCompleted: st.setScreen(AuthServices.stepUp, page)

    Row {
        id: head
        x: 12; y: 8
        width: parent.width - 24
        height: 40
        spacing: 8
        TarnIconButton {
            objectName: "admin-group-back"
            visible: page.showBack
            icon: TarnIcons.chevronLeft
            tooltip: page.t("app.me.back_to_me")
            Accessible.name: tooltip
            onClicked: page.closed()
        }
        TarnLabel {
            objectName: "admin-group-title"
            width: parent.width - 48
            anchors.verticalCenter: parent.verticalCenter
            text: st.title !== "" ? st.title : page.t("app.admin.queues_ring_groups")
            textStyle: "title"
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
        }
    }
    Item {
        y: head.y + head.height + 8
        width: parent.width
        height: parent.height - y
        TarnSkeletonList { visible: st.phase === "loading"; width: parent.width; rowCount: 6 }
        TarnErrorPanel {
            visible: st.phase === "error"
            width: parent.width - 24; x: 12
            bounded: false
            panelKey: "admin-group-error"
            retryKey: "admin-group-retry"
            message: page.t(st.errorKey)
            canRetry: true
            retryLabel: page.t("app.panels.retry")
            onRetry: st.refresh()
        }
        Flickable {
            objectName: "admin-group-page"
            visible: st.phase === "row"
            anchors.fill: parent
            contentHeight: column.implicitHeight + 32
            clip: true
            Column {
                id: column
                x: 12
                width: parent.width - 24
                spacing: 12
                TarnSection {
                    width: parent.width
                    TarnSwitchRow {
                        objectName: "admin-group-enabled"
                        width: parent ? parent.width : 0
                        title: page.t("app.admin.queues_takes_calls")
                        value: st.enabled
                        enabled: st.canToggle
                        Accessible.name: title
                        onChanged: (v) => st.setEnabled(v)
                    }
                }
                TarnSection {
                    width: parent.width
                    header: page.t("app.admin.queues_members", {n: st.memberCount})
                    Repeater {
                        model: st.members
                        delegate: TarnListTile {
                            id: member
                            required property string memberKey
                            required property string memberName
                            required property string memberNumber
                            objectName: "admin-group-member-" + memberKey
                            width: parent ? parent.width : 0
                            title: memberName
                            subtitle: memberNumber
                            Accessible.name: memberName + ", " + memberNumber
                            leading: Component { TarnAvatar { name: member.memberName; size: 32 } }
                        }
                    }
                }
            }
        }
    }
    RoutingConfirm { state: st }
}
