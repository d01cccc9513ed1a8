import QtQuick
import Tarn.Design
import Tarn.Platform
import Tarn.Shell

// Route "/hotdesk?device=<id>", opened from a shared desk phone's QR code or link: one button
// logs the user in on that phone (so that it rings and calls as them) or off again.
SimplePage {
    id: page
    objectName: "hotdesk-page"
    property var route
    readonly property string device: page.route && page.route.query && page.route.query.device ? page.route.query.device : ""
    readonly property var s: host.state
    title: Texts.t("app.hotdesk_qr.title")

    ScreenStateHost { id: host; screen: "HotDeskScreen"; config: ({device: page.device}) }

    Column {
        width: parent.width
        spacing: 16
        topPadding: 16
        TarnIcon { anchors.horizontalCenter: parent.horizontalCenter; code: TarnIcons.phone; size: 48; color: TarnTokens.accent }
        TarnLabel {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Texts.t("app.hotdesk_qr.title")
            textStyle: "title"
        }
        TarnLabel {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Texts.t("app.hotdesk_qr.lead")
            color: TarnTokens.textSecondary
        }
        TarnButton {
            objectName: page.s && page.s.loggedIn ? "hotdesk-logout" : "hotdesk-login"
            width: parent.width
            expand: true
            variant: page.s && page.s.loggedIn ? "secondary" : "primary"
            label: Texts.t(page.s && page.s.loggedIn ? "app.hotdesk_qr.logout" : "app.hotdesk_qr.login")
            loading: page.s !== null && page.s.busy
            enabled: page.s !== null && !page.s.busy && page.device !== ""
            Accessible.name: label
            onClicked: page.s.toggle()
        }
        TarnNotice {
            objectName: "hotdesk-message"
            visible: page.s !== null && page.s.messageKey !== ""
            width: parent.width
            tone: page.s && page.s.success ? "success" : "warning"
            message: page.s ? Texts.t(page.s.messageKey) : ""
        }
    }
}
