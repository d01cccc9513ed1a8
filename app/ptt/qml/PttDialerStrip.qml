pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Ptt

// Push-to-talk on the dial pad: the joined channel (or one to join) in a pill that opens the
// quick switcher, a leave button and a hold-to-talk button; below, a chip per favourite held
// to talk in that channel at once. Nothing shows while the channels are not loaded.
Item {
    id: strip
    objectName: "dialer-ptt-strip"
    visible: quick.stripShown
    implicitHeight: column.implicitHeight
    height: visible ? implicitHeight : 0

    PttQuickView { id: quick }
    Component.onCompleted: quick.start()

    // The switcher covers the whole window, not only the pad.
    PttQuickSwitcher {
        id: switcher
        quick: quick
        opener: strip
        parent: strip.Window.window ? strip.Window.window.contentItem : strip
        anchors.fill: parent
    }

    Column {
        id: column
        width: strip.width
        spacing: 8

        Row {
            id: main
            objectName: "dialer-ptt"
            width: strip.width
            spacing: 8
            readonly property real pillWidth: main.width - (leaveButton.visible ? 56 : 0) - (talkButton.visible ? 56 : 0)

            Rectangle {
                id: leaveButton
                objectName: "dialer-ptt-leave"
                visible: quick.joined
                width: 48; height: 48; radius: 24
                color: TarnTokens.accentSubtle
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: Texts.t("app.pttdialer.leave", {name: quick.joinedTitle})
                Accessible.onPressAction: quick.leave()
                Keys.onPressed: (e) => { if (TarnFocus.activates(e.key)) { e.accepted = true; quick.leave() } }
                TarnIcon {
                    anchors.centerIn: parent
                    code: TarnIcons.phoneOff
                    color: TarnTokens.accentText
                    transform: Scale { origin.x: 11; xScale: Application.layoutDirection === Qt.RightToLeft ? -1 : 1 }
                }
                TarnFocusRing { target: leaveButton }
                TapHandler { onTapped: quick.leave() }
            }
            Rectangle {
                id: pill
                objectName: "dialer-ptt-open"
                width: main.pillWidth
                height: Math.max(48, pillText.implicitHeight + 16)
                radius: height / 2
                color: TarnTokens.accentSubtle
                activeFocusOnTab: true
                readonly property string longText: quick.joinedTitle + " · " + quick.longMembers
                readonly property string shortText: quick.joinedTitle + " · " + quick.shortMembers
                function activate() { if (quick.openPill()) switcher.open = true }
                Accessible.role: Accessible.Button
                Accessible.name: quick.joined ? Texts.t("app.pttquick.switch_named", {name: quick.joinedTitle, members: quick.longMembers})
                                 : quick.preferredTitle !== "" ? Texts.t("app.pttdialer.join_named", {name: quick.preferredTitle})
                                 : Texts.t("app.pttdialer.choose")
                Accessible.onPressAction: pill.activate()
                Keys.onPressed: (e) => { if (TarnFocus.activates(e.key)) { e.accepted = true; pill.activate() } }
                TapHandler { onTapped: pill.activate() }
                TarnFocusRing { target: pill }
                TextMetrics { id: longMetrics; font: pillText.font; text: pill.longText }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 16
                    spacing: 8
                    TarnIcon { id: pillIcon; anchors.verticalCenter: parent.verticalCenter; code: TarnIcons.megaphone; size: 20; color: TarnTokens.accentText }
                    TarnLabel {
                        id: pillText
                        objectName: "dialer-ptt-text"
                        anchors.verticalCenter: parent.verticalCenter
                        width: pill.width - 32 - pillIcon.width - 8
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: TarnTokens.accentText
                        // The long members text while it fits, else the short one.
                        text: !quick.joined ? Texts.t("app.pttdialer.join")
                              : longMetrics.advanceWidth <= width || pill.shortText === pill.longText ? pill.longText : pill.shortText
                    }
                }
            }
            Rectangle {
                id: talkButton
                objectName: "dialer-ptt-talk"
                visible: quick.talkShown
                width: 48; height: 48; radius: 24
                color: TarnTokens.accent
                border.width: quick.busy ? 3 : 0
                border.color: TarnTokens.onAccent
                Accessible.role: Accessible.Button
                Accessible.name: Texts.t("app.ptt.hold_to_talk")
                Accessible.onPressAction: { quick.press(); quick.releaseTalk() }
                TarnIcon { anchors.centerIn: parent; code: TarnIcons.mic; size: 22; color: TarnTokens.onAccent }
                MouseArea {
                    anchors.fill: parent
                    onPressed: quick.press()
                    onReleased: quick.releaseTalk()
                    onCanceled: quick.releaseTalk()
                }
            }
        }

        Flickable {
            objectName: "dialer-ptt-favs"
            visible: quick.chipCount > 0
            width: strip.width
            height: visible ? 48 : 0
            contentWidth: chips.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            Row {
                id: chips
                spacing: 8
                Repeater {
                    model: quick.chips
                    delegate: Rectangle {
                        id: chip
                        required property string channelId
                        required property string channelTitle
                        required property bool joined
                        readonly property bool talking: chip.joined && quick.busy
                        objectName: "dialer-ptt-fav-" + chip.channelId
                        width: chipRow.implicitWidth + 32
                        height: 48
                        radius: 24
                        color: chip.joined ? TarnTokens.accent : TarnTokens.accentSubtle
                        border.width: chip.talking ? 3 : 0
                        border.color: TarnTokens.onAccent
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.name: Texts.t("app.pttquick.chip_hold", {name: chip.channelTitle})
                        // Activated without a pointer: join, do not talk.
                        Accessible.onPressAction: quick.switchTo(chip.channelId)
                        Keys.onPressed: (e) => { if (TarnFocus.activates(e.key)) { e.accepted = true; quick.switchTo(chip.channelId) } }
                        TarnFocusRing { target: chip }
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 6
                            TarnIcon {
                                visible: chip.talking
                                anchors.verticalCenter: parent.verticalCenter
                                code: TarnIcons.mic
                                size: 16
                                color: TarnTokens.onAccent
                            }
                            TarnLabel {
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.min(implicitWidth, 140)
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                text: chip.channelTitle
                                color: chip.joined ? TarnTokens.onAccent : TarnTokens.accentText
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onPressed: quick.chipDown(chip.channelId)
                            onReleased: quick.chipUp()
                            onCanceled: quick.chipUp()
                        }
                    }
                }
            }
        }
    }
}
