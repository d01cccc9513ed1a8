import QtQuick
import Tarn.Design

// Which account a settings page shows, when more than one is saved.
TarnLabel {
    property var accounts: null
    objectName: "account-scope"
    visible: text !== ""
    text: accounts ? accounts.scopeBanner : ""
    color: TarnTokens.textSecondary
    wrapMode: Text.Wrap
}
