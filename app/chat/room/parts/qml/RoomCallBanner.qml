import QtQuick
import Tarn.Chat
import Tarn.Design

// Above a room's messages while it has a running call: how long it runs, who is in it, and Join
// or Leave, and End for the one who may end it. Taps go to the banner's state; a failure is
// shown as a toast.
Rectangle {
    id: banner
    property RoomCallBannerState state: null
    readonly property bool shown: banner.state !== null && banner.state.shown
    objectName: "chat-call-banner"
    visible: shown
    height: shown ? Math.max(44, texts.implicitHeight + 16) : 0
    color: TarnTokens.surface
    Accessible.role: Accessible.Grouping
    Accessible.name: banner.shown ? title.text : ""

    function showToast(key: string) {
        TarnItems.showToast(banner.parent, Texts.t(key), {})
    }
    Connections {
        target: banner.state
        function onToast(key: string) { banner.showToast(key) }
    }

    TarnIcon {
        id: icon
        x: 12; anchors.verticalCenter: parent.verticalCenter
        size: 20
        code: banner.shown && banner.state.video ? TarnIcons.video : TarnIcons.phone
        color: TarnTokens.successText
    }
    Column {
        id: texts
        anchors.left: icon.right; anchors.leftMargin: 10
        anchors.right: buttons.left; anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        TarnLabel {
            id: title
            objectName: "chat-call-banner-title"
            width: parent.width
            elide: Text.ElideRight
            text: banner.shown ? Texts.t("app.chat_collab.call_banner", { duration: banner.state.duration }) : ""
        }
        TarnLabel {
            objectName: "chat-call-banner-names"
            width: parent.width
            elide: Text.ElideRight
            textStyle: "caption"
            color: TarnTokens.textSecondary
            text: banner.shown ? Texts.t(banner.state.namesKey, { names: banner.state.names, count: banner.state.count }) : ""
        }
    }
    Row {
        id: buttons
        anchors.right: parent.right; anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        TarnButton {
            objectName: "chat-call-join"
            visible: banner.shown && !banner.state.joined
            size: "small"
            label: Texts.t("app.chat_collab.call_join")
            enabled: banner.shown && !banner.state.busy
            onClicked: banner.state.join("")
        }
        TarnButton {
            objectName: "chat-call-leave"
            visible: banner.shown && banner.state.joined
            size: "small"
            variant: "secondary"
            label: Texts.t("app.chat_collab.call_leave")
            enabled: banner.shown && !banner.state.busy
            onClicked: banner.state.leave()
        }
        TarnButton {
            objectName: "chat-call-end"
            visible: banner.shown && banner.state.canEnd
            size: "small"
            variant: "danger"
            label: Texts.t("app.chat_collab.call_end")
            enabled: banner.shown && !banner.state.busy
            onClicked: banner.state.end()
        }
    }
    Rectangle { y: parent.height - 1; width: parent.width; height: 1; color: TarnTokens.border }
}
