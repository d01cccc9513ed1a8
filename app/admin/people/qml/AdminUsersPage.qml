pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Admin
import Tarn.Auth
import Tarn.Design
import Tarn.Registry

// The users tab (and the phone set-up tab's picker): search, the all/active/disabled filter, the
// users; a row opens the user's detail, the add action the add-user form. Wide: list and detail
// side by side; narrow: the detail takes the page with a back button.
Item {
    id: page
    objectName: page.phoneSetup ? "admin-phone-setup-page" : "admin-users-page"
    property bool phoneSetup: false
    readonly property int rev: ShellServices.textRevision
    readonly property bool wide: width >= 900
    // "" (none), "user" or "add"
    property string opened: ""
    function t(key, args) { return ShellServices.text(key, page.rev, args === undefined ? {} : args) }
    function openUser(id) {
        if (detail.open(id)) page.opened = "user"
    }
    function closeDetail() { page.opened = "" }
    property string setupExtension: ""
    property string setupName: ""
    property string setupEmail: ""
    function openSetup(extensionId, name, email) {
        page.setupExtension = extensionId
        page.setupName = name
        page.setupEmail = email
        setupView.reset()
        page.opened = "setup"
    }

    AdminUsersListState {
        id: st
        objectName: "admin-users-state"
        phoneSetup: page.phoneSetup
        onReloaded: pull.done()
    }
    AdminUserDetailState {
        id: detail
        objectName: "admin-user-detail-state"
        onToast: (key, args) => TarnItems.showToast(page, page.t(key, args), {})
    }
    Component.onCompleted: {
        st.start()
        detail.setScreen(AuthServices.stepUp, page)
    }

    Item {
        id: listSide
        width: page.wide ? Math.min(440, page.width * 0.42) : page.width
        height: page.height
        visible: page.wide || page.opened === ""
        Column {
            id: head
            x: 12; y: 8
            width: parent.width - 24
            spacing: 8
            TarnSearchField {
                objectName: "admin-users-search"
                width: parent.width
                hint: page.t("app.admin.users_search")
                inputKey: "admin-users-search-input"
                clearTooltip: page.t("app.settings.clear")
                onChanged: (text) => st.search = text
            }
            TarnButton {
                objectName: "admin-user-add"
                visible: st.canAdd
                label: page.t("app.admin.user_add")
                icon: TarnIcons.plus
                variant: "secondary"
                Accessible.name: label
                onClicked: {
                    page.opened = "add"
                    addForm.reset()
                }
            }
            TarnSegmented {
                objectName: "admin-users-filter"
                visible: !page.phoneSetup
                width: parent.width
                selected: st.filter
                options: [{ key: "admin-users-filter-all", value: "all", label: page.t("app.admin.users_filter_all") },
                          { key: "admin-users-filter-active", value: "active", label: page.t("app.admin.users_filter_active") },
                          { key: "admin-users-filter-disabled", value: "disabled", label: page.t("app.admin.users_filter_disabled") }]
                onChanged: (value) => st.filter = value
            }
            TarnLabel {
                objectName: "admin-phone-setup-hint"
                visible: page.phoneSetup
                width: parent.width
                wrapMode: Text.Wrap
                text: page.t("app.admin_nav.phone_setup_hint")
                color: TarnTokens.textSecondary
            }
            TarnNotice {
                objectName: "admin-users-incomplete"
                visible: st.incomplete
                width: parent.width
                tone: "warning"
                message: page.t("app.admin.users_incomplete")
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
            }
            TarnErrorPanel {
                visible: st.phase === "error"
                width: parent.width - 24; x: 12
                bounded: false
                panelKey: "admin-users-error"
                retryKey: "admin-users-retry"
                message: page.t(st.errorKey)
                canRetry: true
                retryLabel: page.t("app.panels.retry")
                onRetry: st.reload()
            }
            TarnEmptyState {
                visible: st.phase === "empty"
                width: parent.width; height: 220
                titleKey: "admin-users-empty"
                icon: TarnIcons.person
                title: page.phoneSetup ? page.t("app.admin_nav.phone_setup_none") : page.t("app.admin.users_none")
            }
            ListView {
                id: list
                objectName: "admin-users-list"
                visible: st.phase === "list"
                anchors.fill: parent
                clip: true
                model: st.rows
                Accessible.role: Accessible.List
                Accessible.name: page.t("app.admin.tab_users")
                delegate: TarnListTile {
                    id: row
                    required property string userId
                    required property string rowTitle
                    required property string rowSubtitle
                    required property bool userActive
                    required property string extensionId
                    required property string userEmail
                    objectName: "admin-user-" + userId
                    width: ListView.view ? ListView.view.width : 0
                    title: rowTitle
                    subtitle: rowSubtitle
                    chevron: true
                    tappable: true
                    Accessible.name: rowTitle + ", " + rowSubtitle + (userActive ? "" : ", " + page.t("app.admin.user_disabled"))
                    leading: Component { TarnAvatar { name: row.rowTitle; size: 36 } }
                    trailing: row.userActive ? null : badge
                    Component {
                        id: badge
                        TarnBadge { label: page.t("app.admin.user_disabled"); tone: "neutral" }
                    }
                    onTapped: page.phoneSetup ? page.openSetup(row.extensionId, row.rowTitle, row.userEmail)
                                              : page.openUser(row.userId)
                }
            }
            TarnRefreshable {
                id: pull
                objectName: "admin-users-refresh"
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
    Item {
        id: detailSide
        x: page.wide ? listSide.width + 1 : 0
        width: page.width - x
        height: page.height
        visible: page.opened !== ""
        AdminUserDetail {
            anchors.fill: parent
            visible: page.opened === "user"
            state: detail
            showBack: !page.wide
            onClosed: page.closeDetail()
            onSetupRequested: page.openSetup(detail.extensionId, detail.displayName, detail.email)
            onDevicesRequested: page.opened = "devices"
        }
        AdminExtensionDevices {
            anchors.fill: parent
            visible: page.opened === "devices"
            extensionId: page.opened === "devices" ? detail.extensionId : ""
            title: detail.extensionNumber + " · " + detail.displayName
            showBack: true
            onClosed: page.opened = "user"
        }
        AdminPhoneSetup {
            id: setupView
            anchors.fill: parent
            visible: page.opened === "setup"
            extensionId: page.setupExtension
            name: page.setupName
            email: page.setupEmail
            showBack: !page.wide
            onClosed: page.closeDetail()
        }
        AdminAddUser {
            id: addForm
            anchors.fill: parent
            visible: page.opened === "add"
            showBack: !page.wide
            suggestedExtension: st.suggestedExtension
            onClosed: page.closeDetail()
            onAdded: page.closeDetail()
        }
    }
}
