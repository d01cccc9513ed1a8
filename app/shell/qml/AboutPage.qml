import QtQuick
import Tarn

// Route "/about": product, version and flavour, and the way to the open-source notices.
SimplePage {
    id: page
    objectName: "about-page"
    property var route
    function t(key, args) { return Shell.text(key, page.rev, args || {}) }
    title: t("app.shell.about")

    TarnBrandMark { size: 72; anchors.horizontalCenter: parent.horizontalCenter }
    TarnLabel {
        objectName: "about-product"
        width: parent.width; horizontalAlignment: Text.AlignHCenter
        text: Shell.windowTitle
        textStyle: "title"
    }
    TarnLabel {
        objectName: "about-version"
        width: parent.width; horizontalAlignment: Text.AlignHCenter
        text: page.t("app.shell.version", { "version": Shell.appVersion })
        color: TarnTokens.textSecondary
    }
    TarnButton {
        objectName: "open-licences"
        anchors.horizontalCenter: parent.horizontalCenter
        variant: "secondary"
        label: page.t("app.settings.about.licences")
        onClicked: Shell.push("/settings/licences")
    }
}
