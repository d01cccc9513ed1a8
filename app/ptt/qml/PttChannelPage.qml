pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Ptt

// Route "/ptt/:id": one push-to-talk channel. Opening it joins the channel; it shows where the
// user stands (status line), who is there, the hold-to-talk button (pointer, or Space held on
// the page), the recent transmissions, and the service's notices as toasts. Leaving the page
// while talking gives the floor back. The settings sheet holds the talk notification, the
// desktop talk key and, for a private channel, leaving it.
Item {
    id: root
    property var route
    readonly property string channelId: root.route && root.route.params ? root.route.params.id || "" : ""

    PttView {
        id: st
        channelId: root.channelId
        onNotice: (key, args) => TarnItems.showToast(root, Texts.t(key, args), {})
        onLeftDirect: { settings.open = false; page.back() }
    }
    PttNotifyRowState {
        id: notifyRow
        channelId: root.channelId
        onNotice: (key) => TarnItems.showToast(root, Texts.t(key), {})
    }
    // The seconds left of the floor count down.
    Timer { interval: 500; repeat: true; running: st.floor.talk === "talking"; onTriggered: st.tick() }
    Component.onCompleted: { st.open(); notifyRow.loadPttNotifySetting(); page.forceActiveFocus() }
    Component.onDestruction: st.close()
    Connections {
        target: Qt.application
        function onStateChanged() { if (Application.state === Qt.ApplicationActive && root.visible) st.resumed() }
    }
    // Popped or covered by another page: the router keeps the page, the microphone goes.
    onVisibleChanged: if (!root.visible) st.hidden()

    SimplePage {
        id: page
        objectName: "ptt-channel-page"
        anchors.fill: parent
        title: st.known ? st.title : Texts.t("app.ptt.title")
        focus: true
        escapeTaken: settings.open
        actions: [
            TarnIconButton {
                objectName: "ptt-settings"
                icon: TarnIcons.settings
                tooltip: Texts.t("app.pttradio.settings")
                onClicked: settings.open = true
            },
            TarnButton {
                objectName: "ptt-leave"
                visible: st.here
                variant: "ghost"
                size: "small"
                label: Texts.t("app.ptt.leave")
                onClicked: { st.leave(); page.back() }
            }
        ]

        function recentSubtitle(time, seconds, priority, reasonKey) {
            let text = time + " · " + Texts.t("app.ptt.seconds", {seconds: seconds})
            if (priority) text += " · " + Texts.t("app.ptt.recent_priority")
            if (reasonKey !== "") text += " · " + Texts.t(reasonKey)
            return text
        }

        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Space) {
                if (!event.isAutoRepeat && st.floor.talkEnabled) st.floor.press()
                event.accepted = true
            }
        }
        Keys.onReleased: (event) => {
            if (event.key === Qt.Key_Space) {
                if (!event.isAutoRepeat) st.floor.releaseTalk()
                event.accepted = true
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
            talkEnabled: st.floor.talkEnabled
            talk: st.floor.talk
            someoneOnAir: st.floor.onAir
            hint: Texts.t(st.floor.hint.key, st.floor.hint.args)
            onPressedDown: st.floor.press()
            onReleasedUp: st.floor.releaseTalk()
        }
        TarnLabel {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Texts.t("app.ptt.keys_hint_desktop")
            color: TarnTokens.textSecondary
            wrapMode: Text.Wrap
        }
        TarnSection {
            objectName: "ptt-online"
            visible: st.people.onlineShown
            width: parent.width
            header: Texts.t("app.ptt.online_list")
            Column {
                id: online
                width: parent ? parent.width : 0
                TarnListTile {
                    objectName: "ptt-online-empty"
                    visible: st.people.onlineCount === 0
                    width: online.width
                    title: Texts.t("app.ptt.online_none")
                }
                Repeater {
                    model: st.people.online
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
            width: parent.width
            title: Texts.t(st.people.recentOpen ? "app.ptt.recent_hide" : "app.ptt.recent_show")
            tappable: true
            Accessible.role: Accessible.Button
            Accessible.name: title
            onTapped: st.people.toggleRecent()
            leading: Component { TarnIcon { code: TarnIcons.history; color: TarnTokens.textSecondary } }
            trailing: Component { TarnIcon { code: st.people.recentOpen ? TarnIcons.chevronDown : TarnIcons.chevronRight } }
        }
        TarnSection {
            objectName: "ptt-recent"
            visible: st.people.recentOpen
            width: parent.width
            header: Texts.t("app.ptt.recent")
            Column {
                id: recent
                width: parent ? parent.width : 0
                TarnListTile {
                    objectName: "ptt-recent-empty"
                    visible: st.people.recentCount === 0
                    width: recent.width
                    title: Texts.t("app.ptt.recent_empty")
                }
                Repeater {
                    model: st.people.recent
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

    PttSheet {
        id: settings
        anchors.fill: parent
        sheetKey: "ptt-settings-sheet"
        title: Texts.t("app.pttradio.settings")
        onOpenChanged: if (!settings.open) page.forceActiveFocus()
        TarnSection {
            visible: notifyRow.loaded
            width: parent.width
            TarnSwitchRow {
                objectName: "ptt-notify-talk"
                visible: notifyRow.loaded
                enabled: !notifyRow.busy
                width: parent ? parent.width : 0
                title: Texts.t("app.ptt.notify_talk")
                subtitle: Texts.t("app.ptt.notify_talk_hint")
                value: notifyRow.notifyTalk
                Accessible.name: title
                onChanged: (value) => notifyRow.setNotifyTalk(value)
            }
        }
        // The desktop talk key: a global key while a channel's screen shows.
        TarnSection {
            width: parent.width
            header: Texts.t("app.ptt.keys")
            Column {
                id: keyRows
                width: parent ? parent.width : 0
                Repeater {
                    model: st.floor.desktopKeys
                    delegate: TarnListTile {
                        id: keyRow
                        required property var modelData
                        readonly property bool chosen: st.floor.desktopKey === keyRow.modelData.name
                        objectName: "ptt-desktop-key-" + keyRow.modelData.name
                        width: keyRows.width
                        title: keyRow.modelData.label !== "" ? keyRow.modelData.label : Texts.t("app.ptt.desktop_key_off")
                        tappable: true
                        Accessible.role: Accessible.RadioButton
                        Accessible.checkable: true
                        Accessible.checked: keyRow.chosen
                        Accessible.name: keyRow.title
                        onTapped: st.floor.chooseDesktopKey(keyRow.modelData.name)
                        trailing: keyRow.chosen ? checkMark : null
                        Component {
                            id: checkMark
                            TarnIcon { code: TarnIcons.check; size: 20; color: TarnTokens.accentText }
                        }
                    }
                }
            }
        }
        TarnSection {
            visible: st.direct
            width: parent.width
            TarnListTile {
                objectName: "ptt-leave-direct"
                width: parent ? parent.width : 0
                title: Texts.t("app.pttquick.leave_direct")
                subtitle: Texts.t("app.pttquick.leave_direct_hint")
                subtitleMaxLines: 2
                tappable: true
                destructive: true
                Accessible.role: Accessible.Button
                Accessible.name: title
                onTapped: st.leaveDirect()
                leading: Component { TarnIcon { code: TarnIcons.phoneOff; color: TarnTokens.dangerText } }
            }
        }
    }
}
