pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Ptt
import Tarn.Shell

// Route "/ptt/:id": one push-to-talk channel. Opening it joins the channel; it shows where the
// user stands (status line), who is there, the hold-to-talk button (pointer, or Space held on
// the page), the recent transmissions, and the service's notices as toasts. Leaving the page
// while talking gives the floor back.
SimplePage {
    id: page
    objectName: "ptt-channel-page"
    property var route
    readonly property string channelId: page.route && page.route.params ? page.route.params.id || "" : ""
    title: st.known ? st.title : Texts.t("app.ptt.title")
    focus: true

    PttView {
        id: st
        channelId: page.channelId
        onNotice: (key, args) => TarnItems.showToast(page.parent, Texts.t(key, args), {})
    }
    PttNotifyRowState {
        id: notifyRow
        channelId: page.channelId
        onNotice: (key) => TarnItems.showToast(page.parent, Texts.t(key), {})
    }
    // The seconds left of the floor count down.
    Timer { interval: 500; repeat: true; running: st.talk === "talking"; onTriggered: st.tick() }
    Component.onCompleted: { st.open(); notifyRow.load(); page.forceActiveFocus() }
    Component.onDestruction: st.close()
    // Popped or covered by another page: the router keeps the page, the microphone goes.
    onVisibleChanged: if (!page.visible) st.hidden()

    function recentSubtitle(time, seconds, priority, reasonKey) {
        let text = time + " · " + Texts.t("app.ptt.seconds", {seconds: seconds})
        if (priority) text += " · " + Texts.t("app.ptt.recent_priority")
        if (reasonKey !== "") text += " · " + Texts.t(reasonKey)
        return text
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space) {
            if (!event.isAutoRepeat && st.talkEnabled) st.press()
            event.accepted = true
        }
    }
    Keys.onReleased: (event) => {
        if (event.key === Qt.Key_Space) {
            if (!event.isAutoRepeat) st.releaseTalk()
            event.accepted = true
        }
    }

    Row {
        anchors.right: parent.right
        spacing: 8
        TarnButton {
            objectName: "ptt-leave"
            visible: st.here
            variant: "ghost"
            size: "small"
            label: Texts.t("app.ptt.leave")
            onClicked: { st.leave(); page.back() }
        }
    }
    TarnLabel {
        objectName: "ptt-status"
        width: parent.width
        textStyle: "headline"
        text: Texts.t(st.status.key, st.status.args)
        color: st.statusTone === "accent" ? TarnTokens.accent : st.statusTone === "onAir" ? TarnTokens.danger : TarnTokens.textPrimary
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    TarnLabel {
        objectName: "ptt-members"
        visible: st.known
        width: parent.width
        text: st.members.key ? Texts.t(st.members.key, st.members.args) : ""
        color: TarnTokens.textSecondary
    }
    TarnButton {
        objectName: "ptt-retry"
        visible: st.linkFailed
        anchors.horizontalCenter: parent.horizontalCenter
        label: Texts.t("app.ptt.retry")
        onClicked: st.retry()
    }
    TarnButton {
        objectName: "ptt-join"
        visible: !st.here
        anchors.horizontalCenter: parent.horizontalCenter
        label: Texts.t("app.ptt.join")
        onClicked: st.join()
    }
    TarnNotice {
        objectName: "ptt-recorded"
        visible: st.recorded
        width: parent.width
        tone: "warning"
        message: Texts.t("app.ptt.recorded")
    }
    PttTalkButton {
        anchors.horizontalCenter: parent.horizontalCenter
        talkEnabled: st.talkEnabled
        talk: st.talk
        someoneOnAir: st.onAir
        hint: Texts.t(st.hint.key, st.hint.args)
        onPressedDown: st.press()
        onReleasedUp: st.releaseTalk()
    }
    TarnLabel {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: Texts.t("app.ptt.keys_hint_desktop")
        color: TarnTokens.textSecondary
        wrapMode: Text.Wrap
    }
    // Whether someone talking here raises a notification (shown once read).
    TarnSwitchRow {
        objectName: "ptt-notify-talk"
        visible: notifyRow.loaded
        enabled: !notifyRow.busy
        width: parent.width
        title: Texts.t("app.ptt.notify_talk")
        subtitle: Texts.t("app.ptt.notify_talk_hint")
        value: notifyRow.notifyTalk
        Accessible.name: title
        onChanged: (value) => notifyRow.setNotifyTalk(value)
    }
    TarnSection {
        objectName: "ptt-online"
        visible: st.onlineShown
        width: parent.width
        header: Texts.t("app.ptt.online_list")
        Column {
            id: online
            width: parent ? parent.width : 0
            TarnListTile {
                objectName: "ptt-online-empty"
                visible: st.onlineCount === 0
                width: online.width
                title: Texts.t("app.ptt.online_none")
            }
            Repeater {
                model: st.online
                delegate: TarnListTile {
                    id: member
                    required property string userId
                    required property string name
                    required property bool own
                    required property bool speaking
                    objectName: "ptt-online-" + member.userId
                    width: online.width
                    title: member.own ? Texts.t("app.pttradio.you") : member.name
                    Accessible.name: member.title + (member.speaking ? ", " + Texts.t("app.ptt.speaking") : "")
                    leading: Component {
                        TarnAvatar { name: member.own && member.name === "" ? Texts.t("app.pttradio.you") : member.name; size: 36 }
                    }
                    trailing: member.speaking ? speakingBadge : null
                    Component {
                        id: speakingBadge
                        TarnBadge { objectName: "ptt-speaking-" + member.userId; label: Texts.t("app.ptt.speaking"); tone: "info" }
                    }
                }
            }
        }
    }
    TarnListTile {
        id: recentToggle
        objectName: "ptt-recent-toggle"
        property bool open: true
        width: parent.width
        title: Texts.t(recentToggle.open ? "app.ptt.recent_hide" : "app.ptt.recent_show")
        tappable: true
        Accessible.role: Accessible.Button
        Accessible.name: title
        onTapped: recentToggle.open = !recentToggle.open
        trailing: Component { TarnIcon { code: recentToggle.open ? TarnIcons.chevronDown : TarnIcons.chevronRight } }
    }
    TarnSection {
        objectName: "ptt-recent"
        visible: recentToggle.open
        width: parent.width
        header: Texts.t("app.ptt.recent")
        Column {
            id: recent
            width: parent ? parent.width : 0
            TarnListTile {
                objectName: "ptt-recent-empty"
                visible: st.recentCount === 0
                width: recent.width
                title: Texts.t("app.ptt.recent_empty")
            }
            Repeater {
                model: st.recent
                delegate: TarnListTile {
                    id: item
                    required property string transmissionId
                    required property string name
                    required property string time
                    required property int seconds
                    required property bool priority
                    required property string reasonKey
                    objectName: "ptt-recent-" + item.transmissionId
                    width: recent.width
                    title: item.name
                    subtitle: page.recentSubtitle(item.time, item.seconds, item.priority, item.reasonKey)
                    Accessible.name: item.title + ", " + item.subtitle
                    leading: Component { TarnIcon { code: TarnIcons.mic; color: TarnTokens.textSecondary } }
                }
            }
        }
    }
}
