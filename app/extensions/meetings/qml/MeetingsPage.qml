pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Auth
import Tarn.Design
import Tarn.Extensions
import Tarn.Registry

// Route "/settings/meetings": the user's upcoming video meetings with Join and Copy link, and
// Meet now while the company has a meeting service.
SimplePage {
    id: page
    objectName: "meetings-page"
    property var route
    title: Texts.t("app.meetings.title")

    MeetingsScreenState {
        id: st
        objectName: "meetings-state"
        onToast: (text, isKey) => page.toast(isKey ? Texts.t(text) : text)
        onOpenMeeting: (url) => ShellServices.openExternalLink(url)
    }
    Component.onCompleted: st.start()
    function toast(message: string) {
        TarnItems.showToast(page.parent, message, {})
    }

    TarnSkeletonList { visible: st.phase === "loading"; width: parent.width; rowCount: 6 }
    ApiErrorView {
        visible: st.phase === "failed"
        width: parent.width
        height: visible ? implicitHeight : 0
        failure: st.failure
        onRetried: st.retry()
    }
    TarnNotice {
        objectName: "meetings-old-server"
        visible: st.phase === "old"
        width: parent.width
        tone: "info"
        message: Texts.t("app.pbxupdate.needed")
    }
    TarnNotice {
        objectName: "meetings-no-provider"
        visible: st.phase === "noProvider"
        width: parent.width
        message: Texts.t("app.meetings.no_provider")
    }
    TarnNotice {
        objectName: "meetings-none"
        visible: st.phase === "none"
        width: parent.width
        message: Texts.t("app.meetings.none")
    }
    Column {
        id: cards
        visible: st.phase === "list"
        width: parent.width
        spacing: 12
        Repeater {
            model: st.rows
            delegate: TarnCard {
                id: card
                required property string meetingId
                required property string title
                required property string when
                required property int minutes
                required property string providerLabel
                required property string dialNumber
                required property string passcode
                objectName: "meeting-" + meetingId
                width: cards.width
                Column {
                    width: parent.width
                    spacing: 8
                    TarnLabel {
                        width: parent.width
                        text: card.title
                        textStyle: "title"
                        elide: Text.ElideRight
                    }
                    TarnLabel {
                        width: parent.width
                        text: (card.minutes >= 0 ? card.when + " · " + Texts.t("app.meetings.minutes", { "n": card.minutes }) : card.when)
                              + " · " + card.providerLabel
                        textStyle: "caption"
                        color: TarnTokens.textSecondary
                        wrapMode: Text.Wrap
                    }
                    TarnLabel {
                        objectName: "meeting-dial-" + card.meetingId
                        visible: card.dialNumber !== ""
                        width: parent.width
                        text: Texts.t("app.meetings.dial_in", { "number": card.dialNumber, "passcode": card.passcode })
                        textStyle: "caption"
                        wrapMode: Text.Wrap
                    }
                    Row {
                        spacing: 8
                        TarnButton {
                            objectName: "meeting-join-" + card.meetingId
                            size: "small"
                            label: Texts.t("app.meetings.join")
                            onClicked: {
                                const url = st.joinUrl(card.meetingId)
                                if (url !== "") ShellServices.openExternalLink(url)
                            }
                        }
                        TarnButton {
                            objectName: "meeting-copy-" + card.meetingId
                            variant: "secondary"
                            size: "small"
                            label: Texts.t("app.meetings.copy")
                            onClicked: st.copyLink(card.meetingId)
                        }
                    }
                }
            }
        }
    }
    TarnButton {
        objectName: "meetings-now"
        visible: st.canMeetNow && st.phase !== "loading"
        enabled: !st.busy
        loading: st.busy
        label: Texts.t("app.meetings.now")
        onClicked: st.meetNow(Texts.t("app.meetings.now_title"))
    }
}
