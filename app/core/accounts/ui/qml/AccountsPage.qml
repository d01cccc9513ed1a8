pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Platform
import Tarn.Registry

// Route "/settings/accounts": the saved accounts (each opens its settings page), adding one,
// the calls of the other accounts and signing out of all of them. The selector at the top
// opens the account picker.
SimplePage {
    id: page
    objectName: "accounts-page"
    property var route
    readonly property var accounts: stateHost.state
    title: Texts.t("app.accounts.title")

    ScreenStateHost { id: stateHost; screen: "AccountsSection" }

    AccountSelector {
        width: parent.width
        accounts: page.accounts
        showWithOne: true
        onPickRequested: picker.open()
    }
    AccountScopeBanner { width: parent.width; accounts: page.accounts }

    AccountRowsCard {
        objectName: "accounts-section"
        width: parent.width
        title: Texts.t("app.accounts.title")
        Repeater {
            model: page.accounts ? page.accounts.rows : null
            delegate: TarnListTile {
                id: accountRow
                required property string accountId
                required property string accountName
                required property string rowSubtitle
                required property bool isActive
                objectName: "account-row-" + accountId
                width: parent ? parent.width : 0
                title: accountName
                subtitle: rowSubtitle
                chevron: true
                tappable: true
                leading: Component {
                    TarnIcon {
                        code: accountRow.isActive ? TarnIcons.check : TarnIcons.person
                        size: 20
                        color: accountRow.isActive ? TarnTokens.accent : TarnTokens.textSecondary
                    }
                }
                onTapped: ShellServices.push("/settings/accounts/" + accountId)
            }
        }
        TarnListTile {
            objectName: "account-add"
            width: parent ? parent.width : 0
            title: Texts.t("app.accounts.add")
            subtitle: page.accounts ? page.accounts.addSubtitle : ""
            enabled: page.accounts ? page.accounts.addEnabled : false
            tappable: true
            leading: Component { TarnIcon { code: TarnIcons.plus; size: 20; color: TarnTokens.accent } }
            onTapped: page.accounts.addAccount()
        }
    }

    OtherAccountsCallsCard { width: parent.width; accounts: page.accounts }

    AccountRowsCard {
        width: parent.width
        TarnListTile {
            objectName: "account-sign-out-all"
            width: parent ? parent.width : 0
            title: Texts.t("app.accounts.sign_out_all")
            destructive: true
            tappable: true
            onTapped: confirm.ask(Texts.t("app.accounts.sign_out_all_title"), Texts.t("app.accounts.sign_out_all_confirm"),
                                  Texts.t("app.accounts.sign_out_all"), (yes) => { if (yes && page.accounts) page.accounts.signOutAll() })
        }
    }

    AccountPicker { id: picker; accounts: page.accounts }
    AccountConfirm { id: confirm }
}
