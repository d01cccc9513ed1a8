import QtQuick
import Tarn

// Help: the app's version, the way to the connection diagnostics and to the open-source
// notices, in one section.
SimplePage {
    id: page
    objectName: "help-page"
    property var route
    function t(key, args) { return Shell.text(key, page.rev, args || {}) }
    title: t("app.me.help_title")

    TarnSection {
        width: parent.width
        TarnListTile {
            objectName: "help-version"
            width: parent ? parent.width : 0
            title: (Shell.productName + " " + Shell.flavourLabel).trim()
            subtitle: page.t("app.shell.version", { "version": Shell.appVersion })
        }
        TarnListTile {
            objectName: "open-diagnostics"
            width: parent ? parent.width : 0
            title: page.t("app.diagnostics.button")
            subtitle: page.t("app.settings.help.diagnostics_hint")
            tappable: true
            chevron: true
            onTapped: Shell.push("/onboarding/diagnostics")
        }
        TarnListTile {
            objectName: "open-licences"
            width: parent ? parent.width : 0
            title: page.t("app.settings.about.licences")
            subtitle: page.t("app.settings.about.licences_hint")
            tappable: true
            chevron: true
            onTapped: Shell.push("/settings/licences")
        }
    }
}
