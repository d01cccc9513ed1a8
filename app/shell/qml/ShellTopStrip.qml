pragma ComponentBehavior: Bound
import QtQuick
import QtQml.Models
import QtQuick.Controls.Basic as B
import Tarn.Auth
import Tarn.Design
import Tarn.Shell

// The strip that heads the shell's sections: the section title under a row with the signed-in account,
// the other saved accounts to switch to, and the about and sign-out actions. What does not
// fit a narrow window (the account name, About, Add account) moves into the overflow menu.
// The settings button lists the settings entries the features registered; the actions button
// the features' actions (new contact, new message, search calls), each with its keys.
Item {
    id: strip
    objectName: "shell-top-strip"
    property string title: ""
    // The home shell whose actions the actions menu offers (none: no actions button).
    property var home: null
    readonly property bool accountShown: strip.width >= 720
    readonly property bool actionsShown: strip.width >= 520
    // Other saved accounts can be removed from the overflow menu, at every width.
    readonly property bool hasOtherAccounts: accountChips.count > 1
    height: header.height + (accountRow.visible ? accountRow.height + 8 : 0) + (deviceOnlyNote.visible ? deviceOnlyNote.height + 12 : 0)

    // The actions in the header's row, the section's title below them.
    ShellSectionHeader {
        id: header
        width: strip.width
        title: strip.title
        Row {
            id: actions
            spacing: 8
            TarnLabel {
                objectName: "shell-account"
                visible: strip.accountShown
                anchors.verticalCenter: parent.verticalCenter
                text: Shell.accounts.loginName
                color: TarnTokens.textSecondary
            }
            TarnButton {
                objectName: "shell-about"
                anchors.verticalCenter: parent.verticalCenter
                visible: strip.actionsShown
                variant: "ghost"; size: "small"
                label: Texts.t("app.shell.about")
                onClicked: Shell.navigation.push("/about")
            }
            TarnButton {
                objectName: "shell-add-account"
                anchors.verticalCenter: parent.verticalCenter
                visible: strip.actionsShown
                variant: "ghost"; size: "small"
                label: Texts.t("app.accounts.add")
                enabled: !Shell.accounts.busy && accountChips.count < 8
                onClicked: Shell.accounts.addAccount()
            }
            TarnButton {
                objectName: "shell-accounts"
                anchors.verticalCenter: parent.verticalCenter
                visible: strip.actionsShown
                variant: "ghost"; size: "small"
                label: Texts.t("app.accounts.title")
                onClicked: Shell.navigation.push("/settings/accounts")
            }
            SignOutAllButton {
                anchors.verticalCenter: parent.verticalCenter
                visible: strip.actionsShown && strip.hasOtherAccounts
            }
            TarnButton {
                objectName: "shell-sign-out"
                anchors.verticalCenter: parent.verticalCenter
                variant: "secondary"; size: "small"
                label: Texts.t("app.auth.sign_out")
                enabled: !Shell.accounts.busy
                onClicked: Shell.accounts.signOut()
            }
            // The features' launchers (the copilot's), each sized to what it shows.
            Repeater {
                model: ShellLaunchers.urls
                delegate: Loader {
                    required property string modelData
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    source: modelData
                }
            }
            TarnIconButton {
                id: actionsButton
                objectName: "shell-actions"
                visible: actionItems.count > 0
                anchors.verticalCenter: parent.verticalCenter
                icon: TarnIcons.plus
                tooltip: Texts.t("app.shell.actions")
                onClicked: actionsMenu.opened ? actionsMenu.close() : actionsMenu.open()
                B.Menu {
                    id: actionsMenu
                    objectName: "shell-actions-menu"
                    margins: 8
                    x: actionsButton.width - width
                    y: actionsButton.height
                    width: 300
                    padding: 8
                    title: actionsButton.tooltip
                    property bool refocus: false
                    onAboutToShow: refocus = actionsButton.activeFocus
                    onClosed: if (refocus && actionsButton.visible) actionsButton.forceActiveFocus()
                    background: Rectangle {
                        objectName: "shell-actions-menu-box"
                        radius: 12
                        color: TarnTokens.surfaceElevated
                        border.width: 0.5
                        border.color: TarnTokens.border
                    }
                    Instantiator {
                        id: actionItems
                        model: strip.home ? strip.home.actions.entries : []
                        delegate: OverflowItem {
                            id: actionItem
                            required property var modelData
                            objectName: "shell-action-" + actionItem.modelData.id
                            text: Texts.t(actionItem.modelData.titleKey)
                            keys: actionItem.modelData.shortcut
                            // Posted once the menu has closed, so the section it opens takes the focus.
                            onTriggered: Qt.callLater(Shell.navigation.postShellAction, actionItem.modelData.id)
                        }
                        onObjectAdded: (index, object) => actionsMenu.insertItem(index, object)
                        onObjectRemoved: (index, object) => actionsMenu.takeItem(index)
                    }
                }
            }
            TarnIconButton {
                id: settingsButton
                objectName: "shell-settings"
                visible: settingsItems.count > 0
                anchors.verticalCenter: parent.verticalCenter
                icon: TarnIcons.settings
                tooltip: Texts.t("app.me.title")
                onClicked: settingsMenu.opened ? settingsMenu.close() : settingsMenu.open()
                B.Menu {
                    id: settingsMenu
                    objectName: "shell-settings-menu"
                    // Kept inside the window wherever the button sits.
                    margins: 8
                    x: settingsButton.width - width
                    y: settingsButton.height
                    width: 300
                    padding: 8
                    title: settingsButton.tooltip
                    property bool refocus: false
                    onAboutToShow: {
                        refocus = settingsButton.activeFocus
                        Shell.pages.refreshSettings()
                    }
                    onClosed: if (refocus && settingsButton.visible) settingsButton.forceActiveFocus()
                    background: Rectangle {
                        objectName: "shell-settings-menu-box"
                        radius: 12
                        color: TarnTokens.surfaceElevated
                        border.width: 0.5
                        border.color: TarnTokens.border
                    }
                    Instantiator {
                        id: settingsItems
                        model: Shell.pages.settingsEntries
                        delegate: OverflowItem {
                            id: setting
                            required property string entryId
                            required property string titleKey
                            required property string route
                            objectName: "shell-settings-" + setting.entryId
                            text: Texts.t(setting.titleKey)
                            onTriggered: Shell.navigation.push(setting.route)
                        }
                        onObjectAdded: (index, object) => settingsMenu.insertItem(index, object)
                        onObjectRemoved: (index, object) => settingsMenu.takeItem(index)
                    }
                }
            }
            // The user's own avatar, which opens the settings (the feature of the user's status brings it).
            Loader {
                objectName: "shell-me-slot"
                anchors.verticalCenter: parent.verticalCenter
                source: Shell.navigation.featurePage("header-me")
            }
        }
        action: TarnIconButton {
            id: overflowButton
            objectName: "shell-overflow"
            visible: !strip.accountShown || strip.hasOtherAccounts
            icon: TarnIcons.more
            tooltip: Texts.t("app.shell.account_menu")
            // The menu, made at its first opening: most windows are wide and never show it.
            property B.Menu menu: null
            onClicked: {
                overflowPart.active = true
                overflowButton.menu.opened ? overflowButton.menu.close() : overflowButton.menu.open()
            }
            TarnPartSlot { id: overflowPart; active: false; sourceComponent: overflowMenu }
        }
    }
    Component {
        id: overflowMenu
        Item {
            Component.onCompleted: overflowButton.menu = overflow
            B.Menu {
                id: overflow
                objectName: "shell-overflow-menu"
                // Kept inside the window wherever the button sits.
                margins: 8
                x: overflowButton.width - width
                y: overflowButton.height
                // Wide enough for an account named with its server.
                width: 340
                padding: 8
                title: overflowButton.tooltip
                // Opened from the keyboard, the focus goes back to the button when it closes.
                property bool refocus: false
                onAboutToShow: refocus = overflowButton.activeFocus
                // A question the menu opened keeps the focus.
                onClosed: if (refocus && overflowButton.visible && Shell.accounts.accountActions.confirming === "") overflowButton.forceActiveFocus()
                background: Rectangle {
                    radius: 12
                    color: TarnTokens.surfaceElevated
                    border.width: 0.5
                    border.color: TarnTokens.border
                }
                OverflowItem {
                    objectName: "shell-overflow-account"
                    text: Shell.accounts.loginName
                    header: true
                    enabled: false
                }
                OverflowItem {
                    objectName: "shell-overflow-about"
                    visible: !strip.actionsShown
                    enabled: !strip.actionsShown
                    height: visible ? implicitHeight : 0
                    text: Texts.t("app.shell.about")
                    onTriggered: Shell.navigation.push("/about")
                }
                OverflowItem {
                    objectName: "shell-overflow-add-account"
                    visible: !strip.actionsShown
                    height: visible ? implicitHeight : 0
                    text: Texts.t("app.accounts.add")
                    enabled: !strip.actionsShown && !Shell.accounts.busy && accountChips.count < 8
                    onTriggered: Shell.accounts.addAccount()
                }
                OverflowItem {
                    objectName: "shell-overflow-accounts"
                    visible: !strip.actionsShown
                    enabled: !strip.actionsShown
                    height: visible ? implicitHeight : 0
                    text: Texts.t("app.accounts.title")
                    onTriggered: Shell.navigation.push("/settings/accounts")
                }
                // One removal per saved account other than the active one (inserted here).
                Instantiator {
                    model: Shell.accounts.list
                    delegate: OverflowItem {
                        id: removal
                        required property string accountId
                        required property string server
                        required property string login
                        required property bool active
                        objectName: "shell-overflow-remove-" + removal.accountId
                        visible: !removal.active
                        enabled: !removal.active && !Shell.accounts.busy
                        height: visible ? implicitHeight : 0
                        text: Texts.t("app.accounts.remove_named", { name: removal.login !== "" ? removal.login + " · " + removal.server : removal.server })
                        onTriggered: Shell.accounts.accountActions.askRemove(removal.accountId)
                    }
                    onObjectAdded: (index, object) => overflow.insertItem(3 + index, object)
                    // Taken out, not destroyed: the instantiator destroys its own objects.
                    onObjectRemoved: (index, object) => {
                        for (let i = 0; i < overflow.count; ++i)
                            if (overflow.itemAt(i) === object) { overflow.takeItem(i); break }
                    }
                }
                OverflowItem {
                    objectName: "shell-overflow-sign-out-all"
                    visible: strip.hasOtherAccounts
                    enabled: strip.hasOtherAccounts && !Shell.accounts.busy
                    height: visible ? implicitHeight : 0
                    text: Texts.t("app.accounts.sign_out_all")
                    onTriggered: Shell.accounts.accountActions.askSignOutAll()
                }
            }
        }
    }
    // A row of a menu: the account line is a disabled header; `keys` shows an action's keys.
    component OverflowItem: B.MenuItem {
        id: entry
        property bool header: false
        property string keys: ""
        implicitHeight: 44
        leftPadding: 12; rightPadding: 12
        Accessible.role: Accessible.MenuItem
        Accessible.name: text
        Accessible.description: keys
        contentItem: Item {
            TarnLabel {
                anchors { left: parent.left; right: keysLabel.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                text: entry.text
                textStyle: entry.header ? "caption" : "body"
                color: entry.header ? TarnTokens.textSecondary : entry.enabled ? TarnTokens.textPrimary : TarnTokens.textDisabled
                elide: Text.ElideRight
            }
            TarnLabel {
                id: keysLabel
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                width: entry.keys !== "" ? implicitWidth : 0
                visible: entry.keys !== ""
                text: entry.keys
                textStyle: "caption"
                color: TarnTokens.textSecondary
            }
        }
        background: Rectangle {
            radius: 8
            color: entry.highlighted || entry.visualFocus ? TarnTokens.fill : "transparent"
        }
    }
    Row {
        id: accountRow
        visible: accountChips.count > 1
        x: 24; y: header.height
        spacing: 8
        Repeater {
            id: accountChips
            model: Shell.accounts.list
            TarnChip {
                id: chip
                required property string accountId
                required property string server
                required property string login
                required property bool active
                objectName: "shell-account-" + chip.accountId
                label: chip.login !== "" ? chip.login + " · " + chip.server : chip.server
                selected: chip.active
                onTapped: if (!chip.active) Shell.accounts.switchAccount(chip.accountId)
            }
        }
    }
    // Made while the device is signed in for calls only.
    TarnPartSlot {
        id: deviceOnlyNote
        x: 24
        y: header.height + (accountRow.visible ? accountRow.height + 8 : 0)
        width: Math.min(640, strip.width - 48)
        fillsWidth: true
        active: Shell.accounts.accountActions.deviceOnlyNoteShown
        visible: deviceOnlyNote.active
        sourceComponent: Component { DeviceOnlyNote {} }
    }
    Rectangle { y: parent.height - 1; width: parent.width; height: 1; color: TarnTokens.border }
}
