import QtQuick
import Tarn

// The strip that heads the shell's sections: the section title, the signed-in account with
// the other saved accounts to switch to, and the about and sign-out actions.
Item {
    id: strip
    objectName: "shell-top-strip"
    property string title: ""
    readonly property int rev: Shell.textRevision
    function t(key, args) { return Shell.text(key, strip.rev, args || {}) }
    height: 64 + (accountRow.visible ? accountRow.height + 8 : 0)

    TarnLabel {
        objectName: "shell-title"
        x: 24; y: 16
        text: strip.title
        textStyle: "title"
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: 14
        spacing: 8
        TarnLabel {
            objectName: "shell-account"
            visible: strip.width >= 720
            anchors.verticalCenter: parent.verticalCenter
            text: Shell.loginName
            color: TarnTokens.textSecondary
        }
        TarnButton {
            objectName: "shell-about"
            visible: strip.width >= 520
            variant: "ghost"; size: "small"
            label: strip.t("app.shell.about")
            onClicked: Shell.push("/about")
        }
        TarnButton {
            objectName: "shell-add-account"
            visible: strip.width >= 520
            variant: "ghost"; size: "small"
            label: strip.t("app.accounts.add")
            enabled: !Shell.busy && Shell.accounts.length < 8
            onClicked: Shell.addAccount()
        }
        TarnButton {
            objectName: "shell-sign-out"
            variant: "secondary"; size: "small"
            label: strip.t("app.auth.sign_out")
            enabled: !Shell.busy
            onClicked: Shell.signOut()
        }
    }
    Row {
        id: accountRow
        visible: Shell.accounts.length > 1
        x: 24; y: 60
        spacing: 8
        Repeater {
            model: Shell.accounts
            TarnChip {
                objectName: "shell-account-" + modelData.id
                label: modelData.login !== "" ? modelData.login + " · " + modelData.server : modelData.server
                selected: modelData.active
                onTapped: if (!modelData.active) Shell.switchAccount(modelData.id)
            }
        }
    }
    Rectangle { y: parent.height - 1; width: parent.width; height: 1; color: TarnTokens.border }
}
