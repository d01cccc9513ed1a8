import QtQuick
import Tarn

// Route "/settings/forwarding": the forwarding settings of the account in use, with the
// explanation of where a call goes now. Opened for another saved account ("?account=id") it
// says the explanation is only for the account in use, rather than showing the wrong account's.
SimplePage {
    id: page
    property var route
    readonly property string otherAccount: page.route && page.route.query ? page.route.query.account || "" : ""
    objectName: "forwarding-page"
    function t(key, args) { return Shell.text(key, page.rev, args || {}) }
    title: page.t("app.panels.forwarding")

    Loader {
        width: parent ? parent.width : 0
        active: page.otherAccount === ""
        sourceComponent: ForwardingPreviewPanel {}
    }
    TarnLabel {
        objectName: "fwd-preview-other-account"
        visible: page.otherAccount !== ""
        width: parent ? parent.width : 0
        text: page.t("app.fwdpreview.other_account")
        color: TarnTokens.textSecondary
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
}
