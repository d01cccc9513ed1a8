pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Contacts
import Tarn.Design
import Tarn.Registry

// A colleague's page: name, presence and note, job, department and numbers (each with a call
// button), and the star. The user's own page says "(me)" and only offers to copy the extension.
Rectangle {
    id: page
    objectName: "person-page"
    color: TarnTokens.background
    property var state_: null
    property bool embedded: true
    signal closed()
    readonly property var person: state_ ? state_.person : ({})
    readonly property bool isMe: actions.meId !== "" && page.person.userId === actions.meId
    focus: true
    Keys.onEscapePressed: page.closed()
    function toast(message) {
        TarnItems.showToast(page.parent, message, {})
    }

    ColleagueActions {
        id: actions
        onNotice: (key) => page.toast(Texts.t(key))
        onRoomOpened: (roomId) => ShellServices.push("/chat/" + encodeURIComponent(roomId))
        onRouteRequested: (route) => ShellServices.push(route)
    }
    Component.onCompleted: { actions.start(); forceActiveFocus() }

    TarnIconButton {
        objectName: "person-close"
        x: 12
        y: 12
        icon: TarnIcons.close
        tooltip: Texts.t("app.common.close")
        onClicked: page.closed()
    }
    // The page scrolls once its sections are taller than the window.
    Flickable {
        id: scroller
        objectName: "person-scroll"
        anchors { fill: parent; topMargin: 56 }
        contentHeight: content.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: content
            x: 24
            width: scroller.width - 48
            spacing: 12
            visible: (page.person.userId || "") !== ""
            TarnAvatar {
                anchors.horizontalCenter: parent.horizontalCenter
                objectName: "person-avatar"
                size: 96
                name: page.person.name || ""
                presence: page.person.dot || ""
                image: page.person.photo || ""
            }
            TarnLabel {
                objectName: "person-name"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                textStyle: "title"
                text: (page.person.name || "") + (page.isMe ? " (" + Texts.t("app.team.me") + ")" : "")
            }
            TarnLabel {
                objectName: "person-presence"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                color: TarnTokens.textSecondary
                text: {
                    if (!page.person.userId) return ""
                    let s = page.person.onCall ? Texts.t("app.presence.on_call")
                            : Texts.t("app.presence." + (page.person.presence || "unknown"))
                    if (page.person.emoji) s = page.person.emoji + " " + s
                    if (page.person.note) s += " · " + page.person.note
                    return s
                }
            }
            Flow {
                id: primaryRow
                width: parent.width
                visible: !page.isMe
                spacing: 8
                readonly property string extension: page.person.extension || ""
                TarnButton {
                    objectName: "team-detail-call"
                    visible: primaryRow.extension !== ""
                    icon: TarnIcons.phone
                    label: Texts.t("app.nav.call")
                    onClicked: actions.call(page.person.extension, false)
                }
                TarnButton {
                    objectName: "team-detail-message"
                    visible: actions.chatAvailable
                    variant: "secondary"
                    label: Texts.t("app.nav.message")
                    onClicked: actions.message(page.person.userId)
                }
                TarnButton {
                    objectName: "team-detail-video"
                    visible: primaryRow.extension !== ""
                    variant: "secondary"
                    label: Texts.t("app.call.video.start")
                    onClicked: actions.call(page.person.extension, true)
                }
                TarnButton {
                    objectName: "person-star"
                    variant: "secondary"
                    icon: TarnIcons.star
                    label: Texts.t(page.person.starred ? "app.nav.unfavourite" : "app.nav.favourite")
                    onClicked: page.state_.toggleStar(page.person.userId)
                }
            }
            TarnSwitchRow {
                objectName: "contact-vip"
                width: parent.width
                visible: !page.isMe && (page.person.vipNumber || "") !== ""
                title: Texts.t("app.people.vip.title")
                subtitle: Texts.t("app.people.vip.hint")
                value: page.person.vip === true
                onChanged: page.state_.toggleVip()
            }
            Rectangle {
                width: parent.width
                height: details.implicitHeight + 24
                radius: 12
                color: TarnTokens.surface
                border.width: 0.5
                border.color: TarnTokens.border
                Column {
                    id: details
                    x: 16
                    y: 12
                    width: parent.width - 32
                    spacing: 6
                    Repeater {
                        model: [
                            ["person-job", "app.people.job_title", page.person.jobTitle || "", false],
                            ["person-department", "app.people.department", page.person.department || "", false],
                            ["person-extension", "app.people.extension", page.person.extension || "", true],
                            ["person-mobile", "app.people.mobile", page.person.mobile || "", true]
                        ]
                        delegate: Row {
                            id: fact
                            required property var modelData
                            visible: fact.modelData[2] !== ""
                            spacing: 8
                            TarnLabel { width: 120; anchors.verticalCenter: parent.verticalCenter; text: Texts.t(fact.modelData[1]); color: TarnTokens.textSecondary; textFormat: Text.PlainText }
                            TarnLabel {
                                objectName: fact.modelData[0]
                                anchors.verticalCenter: parent.verticalCenter
                                text: fact.modelData[2]
                                textFormat: Text.PlainText
                            }
                            // Numbers are dialled from their row, except on the user's own page.
                            TarnIconButton {
                                objectName: fact.modelData[0] + "-call"
                                visible: fact.modelData[3] && !page.isMe
                                anchors.verticalCenter: parent.verticalCenter
                                icon: TarnIcons.phone
                                tooltip: Texts.t("app.nav.call")
                                onClicked: actions.call(fact.modelData[2], false)
                            }
                        }
                    }
                }
            }
            Column {
                width: parent.width
                visible: (page.person.extension || "") !== ""
                // The push-to-talk feature's row, while it has its channels.
                Loader {
                    id: talkSlot
                    objectName: "team-detail-ptt-slot"
                    readonly property string rowUrl: ShellServices.featurePage("person-ptt")
                    active: rowUrl !== "" && !page.isMe
                    width: parent.width
                    source: rowUrl
                    onLoaded: {
                        item.width = Qt.binding(() => talkSlot.width)
                        item.userId = Qt.binding(() => page.person.userId || "")
                        item.name = Qt.binding(() => page.person.name || "")
                    }
                }
                TarnListTile {
                    objectName: "team-detail-voicemail"
                    visible: !page.isMe
                    width: parent.width
                    title: Texts.t("app.team.leave_voicemail_named", { name: page.person.name || "" })
                    tappable: true
                    onTapped: actions.leaveVoicemail(page.person.extension)
                }
                TarnListTile {
                    objectName: "team-detail-add-contact"
                    visible: !page.isMe
                    width: parent.width
                    title: Texts.t("app.people.add_to_contacts")
                    tappable: true
                    onTapped: actions.saveToContacts(page.person.name || "", page.person.mobile || page.person.extension)
                }
                TarnListTile {
                    objectName: "team-detail-copy"
                    width: parent.width
                    title: Texts.t("app.history.copy_number")
                    tappable: true
                    onTapped: actions.copyNumber(page.person.extension)
                }
            }
            PersonActivitySections {
                width: parent.width
                visible: !page.isMe && (page.person.userId || "") !== ""
                numbers: page.isMe ? [] : [page.person.extension || "", page.person.mobile || ""]
                userId: page.person.userId || ""
                showMessages: actions.chatAvailable
                onMessageRequested: actions.message(page.person.userId)
            }
        }
    }
}
