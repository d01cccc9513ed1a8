pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Callscreen
import Tarn.Design

// Beside the call on a wide window: who the other party is, the numbers, the notes kept on the
// party's contact, and the recent calls with that number.
Rectangle {
    id: pane
    property var screen: null
    readonly property alias paneState: st
    objectName: "call-side-pane"
    color: TarnTokens.background
    border.color: TarnTokens.border

    CallerSidePaneState {
        id: st
        number: pane.screen ? pane.screen.caller.remoteNumber : ""
        name: pane.screen ? pane.screen.caller.partyName : ""
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: 16
        contentHeight: column.implicitHeight
        clip: true
        Column {
            id: column
            width: parent.width
            spacing: 8
            TarnAvatar {
                anchors.horizontalCenter: parent.horizontalCenter
                size: 64
                name: pane.screen ? pane.screen.caller.avatarName : ""
                image: pane.screen ? pane.screen.caller.picture : ""
            }
            TarnLabel {
                objectName: "call-side-name"
                width: parent.width
                text: st.shownName
                textFormat: Text.PlainText
                textStyle: "title"
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 2
                wrapMode: Text.Wrap
            }
            TarnLabel {
                objectName: "call-side-subtitle"
                visible: st.shownSubtitle !== ""
                width: parent.width
                text: st.shownSubtitle
                textFormat: Text.PlainText
                color: TarnTokens.textSecondary
                horizontalAlignment: Text.AlignHCenter
            }
            TarnListTile {
                objectName: "call-side-number"
                visible: st.shownNumber !== ""
                width: parent.width
                title: st.shownNumber
                subtitle: st.text("app.call_screen.side_number")
            }
            TarnListTile {
                objectName: "call-side-mobile"
                visible: st.otherNumber !== ""
                width: parent.width
                title: st.otherNumber
                subtitle: st.text("app.call_screen.side_number")
            }
            TarnLabel {
                visible: st.notes !== ""
                width: parent.width
                topPadding: 8
                text: st.text("app.call_screen.side_notes")
                textStyle: "label"
                color: TarnTokens.textSecondary
            }
            TarnLabel {
                objectName: "call-side-notes"
                visible: st.notes !== ""
                x: 16
                width: parent.width - 16
                text: st.notes
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
            TarnLabel {
                width: parent.width
                topPadding: 8
                text: st.text("app.call_screen.side_recent")
                textStyle: "label"
                color: TarnTokens.textSecondary
            }
            TarnLabel {
                objectName: "call-side-no-calls"
                visible: recentCallRows.count === 0
                width: parent.width
                text: st.text("app.call_screen.side_no_calls")
                color: TarnTokens.textTertiary
            }
            Repeater {
                id: recentCallRows
                model: st.recentCalls
                TarnListTile {
                    required property string key
                    required property string label
                    required property string detail
                    objectName: key
                    width: column.width
                    title: label
                    subtitle: detail
                }
            }
        }
    }
}
