import QtQuick
import Tarn.Auth
import Tarn.Design
import Tarn.Platform

// Route "/hotdesk?device=<id>", opened from a shared desk phone's QR code or link: one button
// logs the user in on that phone (so that it rings and calls as them) or off again. Without a
// phone ("/hotdesk", from the hub) the camera reads the phone's code first.
SimplePage {
    id: page
    objectName: "hotdesk-page"
    property var route
    readonly property string device: page.route && page.route.query && page.route.query.device ? page.route.query.device : ""
    readonly property var s: host.state
    readonly property bool scanning: page.s !== null && page.s.scanning
    title: Texts.t("app.hotdesk_qr.title")

    ScreenStateHost { id: host; screen: "HotDeskScreen"; config: ({device: page.device}) }

    // Only asks whether the computer has a camera to read codes with.
    QrCameraScanner { id: cameraProbe }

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
        TarnLabel {
            objectName: "hotdesk-scan-hint"
            visible: page.scanning
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Texts.t(cameraProbe.available ? "app.hotdesk_qr.scan_hint" : "app.hotdesk_qr.no_camera")
        }
        // Kept reading until a code names a phone: a wrong code only gives its message.
        QrCameraView {
            objectName: "hotdesk-camera"
            visible: page.scanning && cameraProbe.available
            active: visible
            single: false
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, 360)
            height: width * 3 / 4
            Accessible.role: Accessible.Animation
            Accessible.name: Texts.t("app.hotdesk_qr.scan_hint")
            onDetected: (text) => page.s.takeCode(text)
        }
        TarnButton {
            visible: !page.scanning
            objectName: page.s && page.s.loggedIn ? "hotdesk-logout" : "hotdesk-login"
            width: parent.width
            expand: true
            variant: page.s && page.s.loggedIn ? "secondary" : "primary"
            label: Texts.t(page.s && page.s.loggedIn ? "app.hotdesk_qr.logout" : "app.hotdesk_qr.login")
            loading: page.s !== null && page.s.busy
            enabled: page.s !== null && !page.s.busy && page.s.device !== ""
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
