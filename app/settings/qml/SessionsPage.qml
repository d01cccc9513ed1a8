pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Design
import Tarn.Settings

// Route "/settings/sessions": where the user is signed in, this device first. Each other
// device's row has a button that asks, then signs that device out; this device signs out from
// the account's own actions.
SimplePage {
    id: page
    objectName: "sessions-page"
    property var route
    title: Texts.t("app.sessions.title")

    SignedInSessionsState {
        id: sessions
        onNotice: (key) => TarnItems.showToast(page.parent, Texts.t(key), {})
    }
    Component.onCompleted: sessions.start()

    TarnSkeletonList {
        objectName: "sessions-loading"
        visible: sessions.loading
        width: parent.width
        rowCount: 4
        withAvatar: false
        semanticsLabel: Texts.t("app.polish.loading")
    }
    TarnEmptyState {
        objectName: "sessions-failed"
        visible: !sessions.loading && sessions.failureKey !== ""
        width: parent.width
        height: visible ? 240 : 0
        icon: TarnIcons.error
        title: sessions.failureKey !== "" ? Texts.t(sessions.failureKey) : ""
        action: retryButton
    }
    Component {
        id: retryButton
        TarnButton {
            objectName: "sessions-retry"
            variant: "secondary"
            label: Texts.t("app.sessions.retry")
            onClicked: sessions.retry()
        }
    }
    Column {
        objectName: "sessions"
        width: parent.width
        spacing: 12
        visible: !sessions.loading && sessions.failureKey === ""
        TarnLabel {
            objectName: "sessions-lead"
            width: parent.width
            wrapMode: Text.Wrap
            color: TarnTokens.textSecondary
            text: Texts.t("app.sessions.lead")
        }
        TarnSection {
            objectName: "sessions-list"
            width: parent.width
            Repeater {
                model: sessions.rows
                delegate: TarnListTile {
                    id: row
                    required property string sessionId
                    required property bool current
                    required property string sessionTitle
                    required property string sessionDetail
                    objectName: "session-" + row.sessionId
                    width: parent ? parent.width : 0
                    tappable: false
                    title: row.sessionTitle
                    subtitle: row.sessionDetail
                    titleMaxLines: 1
                    subtitleMaxLines: 1
                    leading: Component {
                        TarnIcon {
                            code: TarnIcons.phone
                            size: 24
                            color: row.current ? TarnTokens.accent : TarnTokens.textSecondary
                        }
                    }
                    trailing: Component {
                        TarnButton {
                            objectName: "session-end-" + row.sessionId
                            visible: !row.current
                            variant: "secondary"
                            size: "small"
                            label: Texts.t("app.sessions.end")
                            enabled: sessions.ending === ""
                            loading: sessions.ending === row.sessionId
                            Accessible.name: Texts.t("app.sessions.end") + ", " + row.sessionTitle + ", " + row.sessionDetail
                            onClicked: endQuestion.ask(row.sessionId, row.sessionTitle)
                        }
                    }
                }
            }
        }
        TarnLabel {
            objectName: "sessions-none-other"
            visible: sessions.others === 0
            width: parent.width
            wrapMode: Text.Wrap
            color: TarnTokens.textSecondary
            text: Texts.t("app.sessions.none_other")
        }
    }
    // Signing a device out is asked first: it has to sign in again.
    B.Popup {
        id: endQuestion
        property string sessionId: ""
        property string device: ""
        function ask(id, device) {
            sessionId = id
            endQuestion.device = device
            open()
        }
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 300
        modal: true
        focus: true
        padding: 0
        dim: false
        closePolicy: B.Popup.CloseOnEscape
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        onOpened: endConfirm.forceActiveFocus()
        contentItem: TarnDialog {
            objectName: "session-end-question"
            title: Texts.t("app.sessions.end_question", { device: endQuestion.device })
            actions: [
                TarnButton {
                    objectName: "session-end-cancel"
                    variant: "ghost"
                    size: "small"
                    label: Texts.t("app.sessions.end_cancel")
                    onClicked: endQuestion.close()
                },
                TarnButton {
                    id: endConfirm
                    objectName: "session-end-confirm"
                    size: "small"
                    variant: "danger"
                    label: Texts.t("app.sessions.end")
                    onClicked: {
                        endQuestion.close()
                        sessions.end(endQuestion.sessionId)
                    }
                }
            ]
        }
    }
}
