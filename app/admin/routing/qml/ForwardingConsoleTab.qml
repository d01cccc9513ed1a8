pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// The forwarding tab: find a colleague, then their statuses and forwarding (beside the list
// from 720 px, else in its place).
Item {
    id: tab
    objectName: "admin-fwd-tab"
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, tab.rev, args === undefined ? {} : args) }

    ForwardingConsoleState {
        id: st
        objectName: "admin-fwd-state"
    }
    Component.onCompleted: st.start()

    ConsolePageSplit {
        id: split
        anchors.fill: parent
        pageKey: "admin-fwd-page-frame"
        Column {
            id: head
            x: 12; y: 8
            width: parent.width - 24
            spacing: 8
            TarnLabel {
                width: parent.width
                wrapMode: Text.Wrap
                maximumLineCount: 6
                text: tab.t("app.admin.fwd_intro")
                color: TarnTokens.textSecondary
            }
            TarnSearchField {
                objectName: "admin-fwd-search"
                width: parent.width
                hint: tab.t("app.admin.fwd_search")
                inputKey: "admin-fwd-search-input"
                clearTooltip: tab.t("app.settings.clear")
                onChanged: (text) => st.query = text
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
                panelKey: "admin-fwd-error"
                retryKey: "admin-fwd-retry"
                message: tab.t(st.errorKey)
                canRetry: true
                retryLabel: tab.t("app.panels.retry")
                onRetry: st.reload()
            }
            TarnEmptyState {
                visible: st.phase === "empty"
                width: parent.width; height: 220
                titleKey: "admin-fwd-empty"
                icon: TarnIcons.people
                title: tab.t("app.admin.online_none")
            }
            ListView {
                objectName: "admin-fwd-list"
                visible: st.phase === "list"
                anchors.fill: parent
                clip: true
                model: st.rows
                Accessible.role: Accessible.List
                Accessible.name: tab.t("app.admin.tab_forwarding")
                delegate: TarnListTile {
                    id: row
                    required property string userId
                    required property string personName
                    required property string extension
                    objectName: "admin-fwd-" + userId
                    width: ListView.view ? ListView.view.width : 0
                    title: personName
                    subtitle: extension
                    chevron: true
                    tappable: true
                    Accessible.name: personName + ", " + extension
                    leading: Component { TarnAvatar { name: row.personName; size: 36 } }
                    onTapped: split.openConsolePage(statusPage, { "userId": row.userId, "name": row.personName })
                }
            }
        }
    }
    Component {
        id: statusPage
        UserStatusPage {}
    }
}
