pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// The calls that rang on the other saved accounts (the newest five), each with a call back
// from that account's line. Nothing when there are none.
AccountRowsCard {
    id: card
    property var accounts: null
    objectName: "other-calls"
    visible: calls.count > 0
    title: Texts.t("app.accounts.other_calls")
    Repeater {
        id: calls
        model: card.accounts ? card.accounts.otherCalls : null
        delegate: TarnListTile {
            id: callRow
            required property string rowKey
            required property int callIndex
            required property string callKind
            required property string callTitle
            required property string callSubtitle
            objectName: rowKey
            width: card.width
            title: callTitle
            subtitle: callSubtitle
            leading: Component {
                TarnIcon { code: TarnIcons.phone; size: 18; color: callRow.callKind === "missed" ? TarnTokens.danger : TarnTokens.textSecondary }
            }
            trailing: Component {
                TarnIconButton {
                    objectName: "other-call-back-" + callRow.callIndex
                    icon: TarnIcons.phone
                    tooltip: Texts.t("app.accounts.call_back")
                    onClicked: card.accounts.callBack(callRow.callIndex)
                }
            }
        }
    }
}
