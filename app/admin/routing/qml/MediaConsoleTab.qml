pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// The media tab: the company's mailboxes (a mailbox opens its messages beside the list from
// 720 px, in its place when narrower) or its call recordings; a note that access is audited.
Item {
    id: tab
    objectName: "admin-media-tab"
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, tab.rev, args === undefined ? {} : args) }

    MediaTabState { id: st; objectName: "admin-media-state" }
    Component.onCompleted: st.start()

    Column {
        id: head
        x: 12; y: 8
        width: parent.width - 24
        spacing: 8
        TarnSegmented {
            objectName: "admin-media-side"
            visible: st.showSwitch
            width: parent.width
            selected: st.side
            options: [{ key: "admin-media-voicemail", value: "voicemail", label: tab.t("app.admin_more.media_voicemail") },
                      { key: "admin-media-recordings", value: "recordings", label: tab.t("app.admin_more.media_recordings") }]
            onChanged: (value) => st.choose(value)
        }
        TarnLabel {
            objectName: "admin-media-audited"
            width: parent.width
            text: tab.t("app.admin_more.media_audited")
            textStyle: "caption"
            color: TarnTokens.textSecondary
            wrapMode: Text.Wrap
            maximumLineCount: 6
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Item {
        id: body
        y: head.y + head.height + 8
        width: parent.width
        height: parent.height - y
        TarnPartSlot {
            width: parent.width
            height: parent.height
            fillsWidth: true
            fillsHeight: true
            active: st.side === "recordings"
            sourceComponent: Component { AdminRecordingsView {} }
        }
        ConsolePageSplit {
            id: split
            anchors.fill: parent
            visible: st.side === "voicemail"
            pageKey: "admin-media-page"
            AdminMailboxList {
                anchors.fill: parent
                onOpened: (id, number) => split.openConsolePage(mailboxPage, { "mailboxId": id, "number": number })
            }
        }
    }
    Component {
        id: mailboxPage
        VoicemailAdminPage {}
    }
}
