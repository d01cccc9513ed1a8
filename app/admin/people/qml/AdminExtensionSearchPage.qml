pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// The devices tab: every extension with a search on number and name; a row opens the
// extension's devices. Wide: list and devices side by side; narrow: the devices take the page.
Item {
    id: page
    objectName: "admin-ext-page"
    readonly property int rev: ShellServices.textRevision
    readonly property bool wide: width >= 900
    property string openedId: ""
    property string openedTitle: ""
    function t(key, args) { return ShellServices.text(key, page.rev, args === undefined ? {} : args) }
    function open(id, title) {
        page.openedId = id
        page.openedTitle = title
    }

    AdminExtensionSearchState {
        id: st
        objectName: "admin-ext-state"
        onReloaded: pull.done()
    }
    Component.onCompleted: st.start()

    Item {
        id: listSide
        width: page.wide ? Math.min(440, page.width * 0.42) : page.width
        height: page.height
        visible: page.wide || page.openedId === ""
        Column {
            id: head
            x: 12; y: 8
            width: parent.width - 24
            spacing: 8
            TarnSearchField {
                objectName: "admin-ext-search"
                width: parent.width
                hint: page.t("app.admin.ext_search")
                inputKey: "admin-ext-search-input"
                clearTooltip: page.t("app.settings.clear")
                onChanged: (text) => st.query = text
            }
            TarnNotice {
                objectName: "admin-ext-incomplete"
                visible: st.incomplete
                width: parent.width
                tone: "warning"
                message: page.t("app.admin.ext_incomplete")
            }
        }
        Item {
            id: body
            y: head.y + head.height + 8
            width: parent.width
            height: parent.height - y
            TarnSkeletonList {
                visible: st.phase === "loading"
                width: parent.width
                rowCount: 6
                Accessible.name: page.t("app.polish.loading")
            }
            TarnErrorPanel {
                visible: st.phase === "error"
                width: parent.width - 24; x: 12
                bounded: false
                panelKey: "admin-ext-error"
                retryKey: "admin-ext-retry"
                message: page.t(st.errorKey)
                canRetry: true
                retryLabel: page.t("app.panels.retry")
                onRetry: st.reload()
            }
            TarnEmptyState {
                visible: st.phase === "empty"
                width: parent.width; height: 220
                titleKey: "admin-ext-empty"
                icon: TarnIcons.devices
                title: page.t("app.admin.ext_none")
            }
            ListView {
                id: list
                objectName: "admin-ext-list"
                visible: st.phase === "list"
                anchors.fill: parent
                clip: true
                model: st.rows
                Accessible.role: Accessible.List
                Accessible.name: page.t("app.admin.tab_devices")
                delegate: TarnListTile {
                    id: row
                    required property string extensionId
                    required property string rowTitle
                    required property string subtitleKey
                    required property string extensionNumber
                    required property bool showAvatar
                    required property string openTitle
                    objectName: "admin-ext-" + extensionId
                    width: ListView.view ? ListView.view.width : 0
                    title: rowTitle
                    subtitle: page.t(subtitleKey, {number: extensionNumber})
                    chevron: true
                    tappable: true
                    Accessible.name: rowTitle + ", " + subtitle
                    leading: row.showAvatar ? avatar : badge
                    Component {
                        id: avatar
                        TarnAvatar { name: row.rowTitle; size: 36 }
                    }
                    Component {
                        id: badge
                        TarnIconTile { icon: TarnIcons.devices; width: 36; height: 36 }
                    }
                    onTapped: page.open(row.extensionId, row.openTitle)
                }
            }
            TarnRefreshable {
                id: pull
                objectName: "admin-ext-refresh"
                anchors.fill: parent
                flickable: list
                onRefresh: st.reload()
            }
        }
    }
    Rectangle {
        visible: page.wide
        x: listSide.width
        width: 0.5; height: page.height
        color: TarnTokens.border
    }
    AdminExtensionDevices {
        x: page.wide ? listSide.width + 1 : 0
        width: page.width - x
        height: page.height
        visible: page.openedId !== ""
        extensionId: page.openedId
        title: page.openedTitle
        showBack: !page.wide
        onClosed: page.openedId = ""
    }
}
