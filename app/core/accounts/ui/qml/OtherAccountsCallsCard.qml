import QtQuick
import Tarn

// The calls that rang on the other saved accounts (the newest five), each with a call back
// from that account's line. Nothing when there are none.
AccountRowsCard {
    id: card
    property var accounts: null
    readonly property int rev: Shell.textRevision
    objectName: "other-calls"
    visible: calls.count > 0
    title: Shell.text("app.accounts.other_calls", card.rev)
    Repeater {
        id: calls
        model: card.accounts ? card.accounts.otherCalls : null
        delegate: TarnListTile {
            required property string rowKey
            required property int index
            required property string kind
            required property string title
            required property string subtitle
            objectName: rowKey
            width: card.width
            leading: Component {
                TarnIcon { code: TarnIcons.phone; size: 18; color: kind === "missed" ? TarnTokens.danger : TarnTokens.textSecondary }
            }
            trailing: Component {
                TarnIconButton {
                    objectName: "other-call-back-" + index
                    icon: TarnIcons.phone
                    tooltip: Shell.text("app.accounts.call_back", card.rev)
                    onClicked: card.accounts.callBack(index)
                }
            }
        }
    }
}
