pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Chat
import Tarn.Design

// Route "/settings/google": whether the user's Google account is connected to chat, the
// connect panel while it is not, and Disconnect (after a question) while it is.
SimplePage {
    id: page
    objectName: "google-account-page"
    property var route
    title: Texts.t("app.google_connect.title")

    GoogleAccountState { id: st; objectName: "google-account-state" }
    Component.onCompleted: st.reload()

    TarnSkeletonList {
        objectName: "google-account-loading"
        visible: st.phase === "loading"
        width: Math.min(640, parent.width)
        height: 200
        rowCount: 3
    }
    TarnNotice {
        objectName: "google-account-failed"
        visible: st.phase === "failed"
        width: Math.min(640, parent.width)
        tone: "danger"
        message: Texts.t("app.chat_google.failed")
        action: Component {
            TarnButton {
                objectName: "google-account-retry"
                variant: "secondary"
                size: "small"
                label: Texts.t("app.hub.retry")
                onClicked: st.reload()
            }
        }
    }
    GoogleConnectPanel {
        objectName: "google-connect"
        visible: st.phase === "unusable"
        width: Math.min(640, parent.width)
        hintKey: st.connectHintKey
        installId: st.installId
        stillNotConnected: st.stillNotConnected
        onCheck: st.checkAgain()
        onStatusStale: st.reload()
    }
    Column {
        visible: st.phase === "usable"
        width: Math.min(640, parent.width)
        spacing: 12
        TarnLabel {
            objectName: "google-account-connected"
            width: parent.width
            wrapMode: Text.Wrap
            text: Texts.t("app.google_connect.connected")
        }
        TarnButton {
            objectName: "google-disconnect"
            variant: "secondary"
            label: Texts.t("app.google_connect.disconnect")
            loading: st.busy
            enabled: !st.busy
            onClicked: ask.open()
        }
    }
    TarnLabel {
        objectName: "google-account-problem"
        visible: st.problemKey !== ""
        width: Math.min(640, parent.width)
        wrapMode: Text.Wrap
        color: TarnTokens.dangerText
        text: st.problemKey !== "" ? Texts.t(st.problemKey) : ""
    }

    B.Popup {
        id: ask
        parent: page.Window.window ? page.Window.window.contentItem : page
        modal: true
        focus: true
        width: Math.min(480, (ask.parent ? ask.parent.width : 600) - 32)
        x: ((ask.parent ? ask.parent.width : 600) - width) / 2
        y: 96
        padding: 16
        onOpened: cancel.forceActiveFocus()
        background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated }
        Column {
            objectName: "google-disconnect-question"
            width: ask.availableWidth
            spacing: 12
            TarnLabel {
                width: parent.width
                textStyle: "title"
                wrapMode: Text.WordWrap
                text: Texts.t("app.google_connect.disconnect_title")
            }
            TarnLabel {
                width: parent.width
                wrapMode: Text.WordWrap
                maximumLineCount: 4
                text: Texts.t("app.google_connect.disconnect_body")
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                TarnButton {
                    id: cancel
                    objectName: "google-disconnect-cancel"
                    variant: "ghost"
                    size: "small"
                    label: Texts.t("app.accounts.add_cancel")
                    onClicked: ask.close()
                }
                TarnButton {
                    objectName: "google-disconnect-confirm"
                    variant: "danger"
                    size: "small"
                    label: Texts.t("app.google_connect.disconnect")
                    onClicked: {
                        ask.close()
                        st.disconnectAccount()
                    }
                }
            }
        }
    }
}
