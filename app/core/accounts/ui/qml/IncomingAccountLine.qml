import QtQuick
import Tarn.Design

// On an incoming call: the account it is for, when more than one is saved.
TarnLabel {
    property var accounts: null
    property string accountId: ""
    objectName: "call-account"
    visible: text !== ""
    text: accounts ? (accounts.count, accounts.incomingLine(accountId)) : ""
    color: TarnTokens.textSecondary
}
