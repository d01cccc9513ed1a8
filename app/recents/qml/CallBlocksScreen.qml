pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Core
import Tarn.Design
import Tarn.Recents

// Route "/settings/blocklist": the user's own call blocks in the server's order. The add button
// and a tap on a row open the block sheet; a row's delete button asks, then removes its rule.
// Opened for another saved account ("?account=id") it reads and changes that account's rules
// over that account's own connection; for an id that names no saved account it reads nothing.
SimplePage {
    id: page
    objectName: "blocklist-page"
    property var route
    readonly property string otherAccount: page.route && page.route.query ? page.route.query.account || "" : ""
    title: Texts.t("app.blocklist.title")

    AccountScope {
        id: scope
        objectName: "blocklist-scope"
        accountId: page.otherAccount
        target: page
    }
    CallBlocksState {
        id: blocks
        onNotice: (key) => page.toast(Texts.t(key))
        onSheetRequested: sheet.open()
    }
    Component.onCompleted: if (!scope.unknownAccount) blocks.start()
    function toast(message) {
        TarnItems.showToast(page.parent, message, {})
    }

    TarnIconButton {
        objectName: "blocklist-add"
        parent: page
        x: page.width - width - 8
        y: 6
        visible: !scope.unknownAccount
        icon: TarnIcons.plus
        tooltip: Texts.t("app.blocklist.add_title")
        onClicked: blocks.add()
    }
    TarnSkeletonList {
        objectName: "blocklist-loading"
        visible: !scope.unknownAccount && blocks.loading
        width: parent.width
        rowCount: 6
        withAvatar: false
        semanticsLabel: Texts.t("app.polish.loading")
    }
    TarnEmptyState {
        objectName: "blocklist-failed"
        visible: blocks.failureKey !== ""
        width: parent.width
        height: visible ? 240 : 0
        icon: TarnIcons.error
        title: blocks.failureKey !== "" ? Texts.t(blocks.failureKey) : ""
        action: blocks.canRetry ? retryButton : null
    }
    Component {
        id: retryButton
        TarnButton {
            objectName: "blocklist-retry"
            variant: "secondary"
            label: Texts.t("app.panels.retry")
            onClicked: blocks.retry()
        }
    }
    Column {
        objectName: "blocklist"
        width: parent.width
        spacing: 12
        visible: !scope.unknownAccount && !blocks.loading && blocks.failureKey === ""
        TarnLabel {
            objectName: "blocklist-lead"
            width: parent.width
            wrapMode: Text.Wrap
            color: TarnTokens.textSecondary
            text: Texts.t("app.blocklist.lead")
        }
        TarnNotice {
            objectName: "blocklist-outdated"
            visible: blocks.outdated
            width: parent.width
            height: visible ? implicitHeight : 0
            tone: "info"
            message: Texts.t("app.pbxupdate.needed")
        }
        TarnEmptyState {
            objectName: "blocklist-empty"
            visible: blocks.count === 0
            width: parent.width
            height: visible ? 220 : 0
            icon: TarnIcons.phoneOff
            title: Texts.t("app.blocklist.empty_title")
            message: Texts.t("app.blocklist.empty")
        }
        TarnSection {
            objectName: "blocklist-rules"
            width: parent.width
            visible: blocks.count > 0
            Repeater {
                model: blocks.rows
                delegate: TarnListTile {
                    id: row
                    required property string ruleId
                    required property string ruleTitle
                    required property string ruleDetail
                    required property bool silence
                    required property bool active
                    required property bool editable
                    objectName: "blocklist-" + row.ruleId
                    width: parent ? parent.width : 0
                    tappable: row.editable
                    title: row.ruleTitle
                    subtitle: row.ruleDetail
                    titleMaxLines: 1
                    subtitleMaxLines: 2
                    leading: Component {
                        TarnIcon {
                            code: row.silence ? TarnIcons.bell : TarnIcons.phoneOff
                            size: 24
                            color: row.active ? TarnTokens.textPrimary : TarnTokens.textTertiary
                        }
                    }
                    trailing: Component {
                        TarnIconButton {
                            objectName: "blocklist-remove-" + row.ruleId
                            icon: TarnIcons.trash
                            tooltip: Texts.t("app.blocklist.remove")
                            onClicked: removeQuestion.ask(row.ruleId, row.ruleTitle)
                        }
                    }
                    onTapped: blocks.edit(row.ruleId)
                }
            }
        }
    }
    // A removal is asked first: it cannot be undone.
    B.Popup {
        id: removeQuestion
        property string ruleId: ""
        property string ruleTitle: ""
        function ask(id, title) {
            ruleId = id
            ruleTitle = title
            open()
        }
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 300
        modal: true
        focus: true
        padding: 0
        dim: false
        closePolicy: B.Popup.CloseOnEscape
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        onOpened: removeConfirm.forceActiveFocus()
        contentItem: TarnDialog {
            objectName: "blocklist-remove-question"
            title: Texts.t("app.blocklist.remove_question", { rule: removeQuestion.ruleTitle })
            actions: [
                TarnButton {
                    objectName: "blocklist-remove-cancel"
                    variant: "ghost"
                    size: "small"
                    label: Texts.t("app.blocklist.remove_cancel")
                    onClicked: removeQuestion.close()
                },
                TarnButton {
                    id: removeConfirm
                    objectName: "blocklist-remove-confirm"
                    size: "small"
                    variant: "danger"
                    label: Texts.t("app.blocklist.remove")
                    onClicked: {
                        removeQuestion.close()
                        blocks.remove(removeQuestion.ruleId)
                    }
                }
            ]
        }
    }
    CallBlockSheet {
        id: sheet
        form: blocks.form
    }
}
