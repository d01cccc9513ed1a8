pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// The online users tab: every colleague with an extension and their presence, narrowed by
// presence and a search; the summary and the live mark above the list.
Item {
    id: page
    objectName: "admin-online-page"
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, page.rev, args === undefined ? {} : args) }
    function options(values, keyPrefix, labelPrefix) {
        const out = []
        for (let i = 0; i < values.length; ++i)
            out.push({ value: values[i], key: keyPrefix + values[i], label: labelPrefix(values[i]) })
        return out
    }

    AdminOnlineState {
        id: st
        objectName: "admin-online-state"
        onRefreshed: pull.done()
    }
    Component.onCompleted: st.start()

    TarnSearchField {
        id: head
        objectName: "admin-online-search"
        x: 12; y: 8
        width: page.width - 24
        hint: page.t("app.admin.online_search")
        inputKey: "admin-online-search-input"
        clearTooltip: page.t("app.settings.clear")
        onChanged: (text) => st.setSearch(text)
        bottomView: Component {
            TarnFilterBar {
                selected: st.filter
                options: page.options(["all", "online", "onCall", "offline"], "admin-online-filter-", m => page.t("app.admin.online_filter_" + (m === "onCall" ? "on_call" : m)))
                onChanged: (value) => st.setFilter(value)
            }
        }
    }
    Item {
        y: head.y + head.height + 8
        width: page.width
        height: page.height - y
        TarnSkeletonList { visible: st.phase === "loading"; width: parent.width; rowCount: 6 }
        TarnErrorPanel {
            visible: st.phase === "error"
            x: 12; width: parent.width - 24
            bounded: false
            panelKey: "admin-online-error"
            retryKey: "admin-online-retry"
            message: page.t(st.errorKey)
            canRetry: true
            retryLabel: page.t("app.panels.retry")
            onRetry: st.retry()
        }
    Column {
        id: top
        visible: st.phase === "list" || st.phase === "empty"
            width: parent.width
            Row {
                x: 16
                height: 36
                spacing: 12
                TarnLabel {
                    objectName: "admin-online-summary"
                    anchors.verticalCenter: parent.verticalCenter
                    color: TarnTokens.textSecondary
                    text: page.t("app.admin.online_summary", { online: st.online, total: st.total, calls: st.calls })
                }
                Row {
                    objectName: "admin-online-live"
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Accessible.role: Accessible.StaticText
                    Accessible.name: liveText.text
                    TarnIcon { code: st.live ? TarnIcons.check : TarnIcons.close; size: 16; color: st.live ? TarnTokens.successText : TarnTokens.textSecondary }
                    TarnLabel { id: liveText; textStyle: "caption"; text: page.t(st.live ? "app.admin.online_live" : "app.admin.online_not_live") }
                }
            }
            TarnEmptyState {
                visible: st.phase === "empty"
                width: parent.width
                height: visible ? 200 : 0
                titleKey: "admin-online-empty"
                icon: TarnIcons.people
                title: page.t("app.admin.online_none")
            }
        }
        ListView {
            id: list
            objectName: "admin-online-list"
            visible: st.phase === "list" || st.phase === "empty"
            y: top.height
            width: parent.width
            height: parent.height - y
            clip: true
            model: st.rows
            Accessible.role: Accessible.List
            Accessible.name: page.t("app.admin.tab_online")
            delegate: TarnListTile {
                id: row
                required property string userId
                required property string name
                required property string extension
                required property string presenceKey
                required property string presenceStatus
                required property bool onCall
                objectName: "admin-online-" + userId
                width: ListView.view ? ListView.view.width : 0
                title: name
                subtitle: extension + " · " + page.t(presenceKey)
                Accessible.name: name + ", " + subtitle
                leading: Component { TarnAvatar { name: row.name; size: 36; presence: row.presenceStatus } }
                trailing: row.onCall ? badge : null
                Component {
                    id: badge
                    TarnStatusPill { text: page.t("app.admin.online_on_call"); tone: "available" }
                }
            }
        }
        TarnRefreshable {
            id: pull
            anchors.fill: parent
            flickable: list
            onRefresh: st.refresh()
        }
    }
}
