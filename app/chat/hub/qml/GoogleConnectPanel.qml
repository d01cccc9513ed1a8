pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design

// In place of a Google sheet's form while the user's Google link is not usable: why, Connect
// (opens the provider's sign-in page in the browser) and Check again (reads the link anew).
Column {
    id: panel
    property string hintKey: ""
    property string installId: ""
    property bool stillNotConnected: false
    signal check()
    // Back in front after Connect opened the sign-in page: the owner reads the link again.
    signal statusStale()
    spacing: 8
    GoogleConnectState {
        id: connectState
        installId: panel.installId
        onStatusStale: panel.statusStale()
    }
    TarnLabel {
        objectName: panel.objectName + "-hint"
        width: panel.width
        wrapMode: Text.Wrap
        text: panel.hintKey !== "" ? Texts.t(panel.hintKey) : ""
    }
    Row {
        spacing: 8
        visible: panel.installId !== ""
        TarnButton {
            objectName: "chat-google-connect"
            variant: "secondary"
            label: Texts.t("app.google_connect.connect")
            loading: connectState.busy
            onClicked: connectState.connectAccount()
        }
        TarnButton {
            objectName: "chat-google-check"
            variant: "ghost"
            label: Texts.t("app.google_connect.check")
            onClicked: panel.check()
        }
    }
    TarnLabel {
        objectName: "chat-google-opened"
        visible: connectState.opened
        width: panel.width
        wrapMode: Text.Wrap
        color: TarnTokens.textSecondary
        text: Texts.t("app.google_connect.opened")
    }
    TarnLabel {
        objectName: "chat-google-still-not-connected"
        visible: panel.stillNotConnected
        width: panel.width
        wrapMode: Text.Wrap
        color: TarnTokens.dangerText
        text: Texts.t("app.google_connect.still_not_connected")
    }
    TarnLabel {
        objectName: "chat-google-connect-problem"
        visible: connectState.problemKey !== ""
        width: panel.width
        wrapMode: Text.Wrap
        color: TarnTokens.dangerText
        text: connectState.problemKey !== "" ? Texts.t(connectState.problemKey) : ""
    }
}
