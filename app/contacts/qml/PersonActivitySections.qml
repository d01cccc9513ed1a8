pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Contacts
import Tarn.Design

// The end of a person page: the recent calls with the person's numbers and, for a colleague,
// the last message of the direct chat (a tap opens the chat).
Column {
    id: root
    property var numbers: []
    property int limit: 4
    // The colleague whose chat is shown; "" leaves the messages out.
    property string userId: ""
    property bool showMessages: false
    signal messageRequested()
    spacing: 16
    height: visible ? implicitHeight : 0

    PersonActivity {
        id: activity
        numbers: root.numbers
        limit: root.limit
        userId: root.showMessages ? root.userId : ""
    }
    Component.onCompleted: activity.start()

    TarnSection {
        objectName: "person-recent-calls"
        width: root.width
        visible: activity.callsShown
        header: Texts.t("app.nav.recent_calls")
        TarnListTile {
            objectName: "person-recent-none"
            width: parent ? parent.width : 0
            visible: activity.callCount === 0
            height: visible ? implicitHeight : 0
            title: Texts.t("app.person.no_recent_calls")
        }
        Column {
            width: parent ? parent.width : 0
            Repeater {
                model: activity.calls
                delegate: TarnListTile {
                    id: call
                    required property string recordId
                    required property string dayKey
                    required property string dayText
                    required property string time
                    required property string directionKey
                    required property string talkTime
                    required property string kind
                    objectName: "person-recent-" + call.recordId
                    width: parent ? parent.width : 0
                    title: (call.dayKey !== "" ? Texts.t(call.dayKey) : call.dayText) + ", " + call.time
                    subtitle: Texts.t(call.directionKey) + (call.talkTime !== "" ? " · " + call.talkTime : "")
                    leading: Component {
                        TarnIcon {
                            objectName: "person-recent-icon-" + call.kind
                            size: 20
                            code: call.kind === "outgoing" ? 0xE139 : call.kind === "internal" ? 0xE134
                                  : call.kind === "missed" ? 0xE137 : 0xE136
                            color: call.kind === "missed" ? TarnTokens.danger
                                   : call.kind === "incoming" ? TarnTokens.textSecondary : TarnTokens.textPrimary
                        }
                    }
                }
            }
        }
    }
    TarnSection {
        objectName: "person-recent-messages"
        width: root.width
        visible: root.showMessages && root.userId !== ""
        header: Texts.t("app.people.recent_messages")
        TarnListTile {
            objectName: activity.hasMessage ? "person-messages-last" : "person-messages-none"
            width: parent ? parent.width : 0
            tappable: true
            title: activity.hasMessage ? activity.messagePreview : Texts.t("app.people.no_messages")
            subtitle: activity.messageDetail
            leading: Component {
                TarnIcon { size: 20; code: TarnIcons.message; color: TarnTokens.textSecondary }
            }
            onTapped: root.messageRequested()
        }
    }
}
