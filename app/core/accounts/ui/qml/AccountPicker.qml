pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Design

// The sheet that picks the account to work from: one row per account, the current one
// marked, unread counts as badges. A row closes the sheet and switches, unless it is the
// current account.
B.Popup {
    id: sheet
    property var accounts: null
    parent: T.Overlay.overlay
    width: parent ? Math.min(parent.width, 560) : 440
    height: parent ? parent.height * 0.5625 : 300
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: B.Popup.CloseOnEscape | B.Popup.CloseOnPressOutside
    onOpened: if (list.children.length > 0) pickRows.itemAt(0).forceActiveFocus()
    background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.width: 0.5; border.color: TarnTokens.border }
    contentItem: Item {
        objectName: "account-picker"
        TarnLabel {
            id: heading
            x: 20; y: 16
            text: Texts.t("app.accounts.choose")
            textStyle: "headline"
        }
        Flickable {
            y: heading.y + heading.height + 12
            width: parent.width
            height: parent.height - y
            contentHeight: list.implicitHeight
            clip: true
            Column {
                id: list
                width: parent.width
                Repeater {
                    id: pickRows
                    model: sheet.accounts ? sheet.accounts.rows : null
                    delegate: TarnListTile {
                        id: pickRow
                        required property string accountId
                        required property string accountName
                        required property string pickSubtitle
                        required property bool isCurrent
                        required property int unreadCount
                        objectName: "account-pick-" + accountId
                        width: list.width
                        title: accountName
                        subtitle: pickSubtitle
                        tappable: true
                        leading: Component {
                            TarnIcon {
                                code: pickRow.isCurrent ? TarnIcons.check : TarnIcons.person
                                size: 20
                                color: pickRow.isCurrent ? TarnTokens.accent : TarnTokens.textSecondary
                            }
                        }
                        trailing: Component {
                            TarnBadge { objectName: "account-unread-" + pickRow.accountId; visible: pickRow.unreadCount >= 1; count: pickRow.unreadCount }
                        }
                        onTapped: {
                            sheet.close()
                            sheet.accounts.pick(accountId)
                        }
                    }
                }
            }
        }
    }
}
