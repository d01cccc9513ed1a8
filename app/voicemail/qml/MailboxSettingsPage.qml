pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Registry

// Route "/voicemail/:id/settings" (the calls hub's mailbox settings): the mailbox's greetings,
// then its e-mail delivery and PIN.
SimplePage {
    id: page
    objectName: "vm-settings-page"
    property var route
    readonly property string mailboxId: page.route && page.route.params ? page.route.params.id || "" : ""
    title: ShellServices.text("app.vm.settings.title", page.rev, {})

    GreetingsSection {
        width: parent ? parent.width : 0
        mailboxId: page.mailboxId
    }
    MailboxSettingsSection {
        width: parent ? parent.width : 0
        mailboxId: page.mailboxId
    }
}
