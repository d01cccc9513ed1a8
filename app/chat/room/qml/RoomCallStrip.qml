pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design

// Under the room's header: its running call, a direct room's peer (status, away until), and the
// notes that the room is blocked or that nobody here can be called.
Column {
    id: callStrip
    property ChatRoomScreenState screen: null
    property RoomCallBannerState call: null
    property RoomHeaderState marks: null
    property RoomMenuState menu: null
    RoomCallBanner { width: parent.width; state: callStrip.call }
    Item {
        visible: callStrip.marks !== null && callStrip.marks.statusKey !== ""
        width: parent.width; height: visible ? 28 : 0
        TarnLabel {
            objectName: "chat-thread-peer-status"
            x: 16; width: parent.width - 32
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            textStyle: "caption"
            color: TarnTokens.textSecondary
            text: !callStrip.marks || callStrip.marks.statusKey === "" ? ""
                  : Texts.t(callStrip.marks.statusKey) + (callStrip.marks.statusNote !== "" ? " · " + callStrip.marks.statusNote : "")
        }
    }
    Item {
        visible: callStrip.marks !== null && callStrip.marks.awayUntil !== ""
        width: parent.width; height: visible ? 32 : 0
        Row {
            x: 16; anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            TarnIcon { anchors.verticalCenter: parent.verticalCenter; code: TarnIcons.clock; size: 16; color: TarnTokens.warningText }
            TarnLabel {
                objectName: "chat-thread-ooo"
                anchors.verticalCenter: parent.verticalCenter
                width: callStrip.width - 56
                elide: Text.ElideRight
                color: TarnTokens.warningText
                text: callStrip.marks ? Texts.t("app.chat_collab.ooo_until_label", { date: callStrip.marks.awayUntil }) : ""
            }
        }
    }
    Item {
        visible: callStrip.menu !== null && callStrip.menu.blocked
        width: parent.width; height: visible ? 36 : 0
        TarnLabel {
            objectName: "chat-blocked-note"
            x: 16; width: parent.width - 32
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            color: TarnTokens.textSecondary
            text: Texts.t("app.chat_ctl.blocked_note")
        }
    }
    Item {
        visible: callStrip.screen !== null && callStrip.screen.calling.unavailable
        width: parent.width; height: visible ? 36 : 0
        TarnLabel {
            objectName: "chat-call-unavailable"
            x: 16; width: parent.width - 32
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            color: TarnTokens.textSecondary
            text: Texts.t("app.chat.call_unavailable")
        }
    }
}
