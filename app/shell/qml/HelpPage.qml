import QtQuick
import Tarn.Design
import Tarn.Shell

// Help: the app's version, the way to the connection diagnostics and to the open-source
// notices, in one section.
SimplePage {
    id: page
    objectName: "help-page"
    property var route
    title: Texts.t("app.me.help_title")

    TarnSection {
        width: parent.width
        TarnListTile {
            objectName: "help-version"
            width: parent ? parent.width : 0
            title: (Shell.texts.productName + " " + Shell.texts.flavourLabel).trim()
            subtitle: Texts.t("app.shell.version", { "version": Shell.texts.appVersion })
        }
        TarnListTile {
            objectName: "open-diagnostics"
            width: parent ? parent.width : 0
            title: Texts.t("app.diagnostics.button")
            subtitle: Texts.t("app.settings.help.diagnostics_hint")
            tappable: true
            chevron: true
            onTapped: Shell.navigation.push("/onboarding/diagnostics")
        }
        TarnListTile {
            objectName: "open-licences"
            width: parent ? parent.width : 0
            title: Texts.t("app.settings.about.licences")
            subtitle: Texts.t("app.settings.about.licences_hint")
            tappable: true
            chevron: true
            onTapped: Shell.navigation.pushFrom(page, "/settings/licences")
        }
    }
}
