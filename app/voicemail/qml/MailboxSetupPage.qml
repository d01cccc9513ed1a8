pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Registry
import Tarn.Voicemail

// Route "/voicemail/setup": no mailbox of one's own yet. With the right to write extensions the
// user turns voicemail on, and the page gives way to the new mailbox's settings (back then leads
// below this page); without it the page says to ask an administrator.
SimplePage {
    id: page
    objectName: "vm-setup-page"
    property var route
    function t(key) { return ShellServices.text(key, page.rev, {}) }
    title: page.t("app.vm.settings.title")

    MailboxSetupState {
        id: setup
        onCreated: (location) => {
            ShellServices.router.pop()
            ShellServices.router.push(location)
        }
    }
    Component.onCompleted: setup.start()

    TarnEmptyState {
        objectName: "vm-setup-title"
        width: parent ? parent.width : 0
        bounded: false
        icon: TarnIcons.voicemail
        title: page.t("app.vm.setup.not_set_up")
        message: setup.canCreate ? page.t("app.vm.setup.intro") : page.t("app.vm.setup.ask_admin")
    }
    TarnNotice {
        objectName: "vm-setup-error"
        width: parent ? parent.width : 0
        visible: setup.canCreate && setup.errorKey !== ""
        tone: "danger"
        message: setup.errorKey !== "" ? page.t("app." + setup.errorKey) : ""
    }
    TarnButton {
        objectName: "vm-setup-turn-on"
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        visible: setup.canCreate
        variant: "primary"
        label: page.t("app.vm.setup.turn_on")
        loading: setup.creating
        enabled: !setup.creating
        onClicked: setup.turnOn()
    }
}
