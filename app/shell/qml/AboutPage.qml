import QtQuick
import Tarn.Design
import Tarn.Shell

// Route "/about": the product with its own icon, version and flavour, the server's version and
// the manual update check, and the way to the open-source notices. The product's name is the one
// the window title and Help show (the server's branding names it when it has a name).
SimplePage {
    id: page
    objectName: "about-page"
    property var route
    title: Texts.t("app.shell.about")

    Image {
        objectName: "about-icon"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 72; height: 72
        sourceSize { width: 144; height: 144 }
        source: "qrc:/Tarn/tarnphone.svg"
        Accessible.role: Accessible.Graphic
        Accessible.name: productName.text
    }
    TarnLabel {
        id: productName
        objectName: "about-product"
        width: parent.width; horizontalAlignment: Text.AlignHCenter
        text: (Shell.texts.productName + " " + Shell.texts.flavourLabel).trim()
        textStyle: "title"
    }
    TarnLabel {
        objectName: "about-version"
        width: parent.width; horizontalAlignment: Text.AlignHCenter
        text: Texts.t("app.shell.version", { "version": Shell.texts.appVersion })
        color: TarnTokens.textSecondary
    }
    // The server's version and the manual update check, which the status feature brings.
    Loader {
        id: updateCheck
        objectName: "about-update-slot"
        readonly property var part: item
        width: parent.width
        height: updateCheck.part ? updateCheck.part.implicitHeight : 0
        source: Shell.navigation.featurePage("about-update-check")
    }
    TarnButton {
        objectName: "open-licences"
        anchors.horizontalCenter: parent.horizontalCenter
        variant: "secondary"
        label: Texts.t("app.settings.about.licences")
        onClicked: Shell.navigation.pushFrom(page, "/settings/licences")
    }
}
