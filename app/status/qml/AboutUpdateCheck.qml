pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Status

// Under the version on the about page: the server's version while signed in, and the manual
// update check, which says what it found (an update found is offered by the status strip).
Column {
    id: root
    spacing: 8
    AboutUpdateState {
        id: about
        onNotice: (key) => TarnItems.showToast(root, Texts.t(key), {})
    }
    Component.onCompleted: about.start()

    TarnLabel {
        objectName: "about-server-version"
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        visible: about.serverVersion !== ""
        textFormat: Text.PlainText
        color: TarnTokens.textSecondary
        text: Texts.t("app.appupdate.server", { version: about.serverVersion })
    }
    TarnButton {
        objectName: "about-check-updates"
        anchors.horizontalCenter: parent.horizontalCenter
        variant: "secondary"
        size: "small"
        icon: TarnIcons.history
        label: Texts.t("app.appupdate.check")
        loading: about.checking
        enabled: !about.checking
        onClicked: about.checkNow()
    }
}
