import QtQuick
import Tarn.Design
import Tarn.Platform
import Tarn.Registry

// Route "/settings/accounts/:id": one saved account — its call settings (forwarding and
// blocklist, and voicemail for the active account), making it the default and removing it.
// An id that is not saved gives an empty page.
SimplePage {
    id: page
    property var route
    readonly property string accountId: page.route && page.route.params ? page.route.params.id || "" : ""
    readonly property var accounts: stateHost.state
    // An accountPage once the state is there.
    readonly property var info: page.accounts ? (page.accounts.count, page.accounts.callInProgress, page.accounts.page(page.accountId)) : ({ exists: false })
    objectName: "account-settings-" + page.accountId
    title: page.info.exists ? page.info.label : ""

    ScreenStateHost { id: stateHost; screen: "AccountsSection" }

    TarnLabel {
        objectName: "account-settings-subtitle"
        visible: page.info.exists
        width: parent.width
        text: page.info.exists ? page.info.subtitle : ""
        color: TarnTokens.textSecondary
        horizontalAlignment: Text.AlignHCenter
    }

    AccountRowsCard {
        visible: page.info.exists
        width: parent.width
        title: Texts.t("app.setmap.account_calls")
        TarnListTile {
            objectName: "account-forwarding-" + page.accountId
            width: parent ? parent.width : 0
            title: Texts.t("app.panels.forwarding")
            subtitle: Texts.t("app.settings.calls.forwarding_hint")
            chevron: true
            tappable: true
            onTapped: ShellServices.push(page.info.active ? "/settings/forwarding" : "/settings/forwarding?account=" + page.accountId)
        }
        TarnListTile {
            objectName: "account-blocklist-" + page.accountId
            width: parent ? parent.width : 0
            title: Texts.t("app.blocklist.title")
            subtitle: Texts.t("app.blocklist.settings_hint")
            chevron: true
            tappable: true
            onTapped: ShellServices.push(page.info.active ? "/settings/blocklist" : "/settings/blocklist?account=" + page.accountId)
        }
        TarnListTile {
            objectName: "account-voicemail-" + page.accountId
            visible: page.info.exists && page.info.showVoicemail
            height: visible ? implicitHeight : 0
            width: parent ? parent.width : 0
            title: Texts.t("app.hub.tab.voicemail")
            subtitle: Texts.t("app.setmap.voicemail_hint")
            chevron: true
            tappable: true
            onTapped: ShellServices.requestTab("calls", "voicemail")
        }
    }

    AccountRowsCard {
        visible: page.info.exists
        width: parent.width
        TarnListTile {
            objectName: "account-default-" + page.accountId
            visible: page.info.exists && page.info.showMakeDefault
            height: visible ? implicitHeight : 0
            width: parent ? parent.width : 0
            title: Texts.t("app.accounts.make_default")
            subtitle: page.info.makeDefaultEnabled ? "" : Texts.t("app.accounts.busy_call")
            enabled: page.info.makeDefaultEnabled === true
            tappable: true
            onTapped: {
                const id = page.accountId
                const accounts = page.accounts
                page.back()
                accounts.makeDefault(id)
            }
        }
        TarnListTile {
            objectName: "account-remove-" + page.accountId
            width: parent ? parent.width : 0
            title: Texts.t("app.accounts.remove")
            destructive: true
            enabled: page.info.removeEnabled === true
            tappable: true
            onTapped: confirm.ask(page.info.removeTitle, Texts.t("app.accounts.remove_confirm"), Texts.t("app.accounts.remove"), (yes) => {
                if (!yes) return
                const id = page.accountId
                const accounts = page.accounts
                page.back()
                accounts.remove(id)
            })
        }
    }

    AccountConfirm { id: confirm }
}
