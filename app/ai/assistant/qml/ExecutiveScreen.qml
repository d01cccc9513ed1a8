pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Ai
import Tarn.Design

// Route "/settings/executive": the executive's call screening (when the settings name
// assistants) and a row per executive the user assists, with the do-not-disturb switch where
// the user may change that executive's status. Every decision is in ExecutiveScreenState.
SimplePage {
    id: page
    objectName: "executive-page"
    property var route
    title: exec.text("app.exec.title", "Executive and assistant", {}, page.rev)

    ExecutiveScreenState {
        id: exec
        onNotice: (text) => TarnItems.showToast(page.parent, text, {})
    }
    Component.onCompleted: exec.start()

    readonly property string loadErrorText: exec.text("app.exec.load_error", "Could not load your executive settings.", {}, page.rev)
    readonly property string retryText: exec.text("app.exec.retry", "Try again", {}, page.rev)

    TarnSkeletonList {
        objectName: "exec-loading"
        width: parent.width
        height: 6 * 56
        rowCount: 6
        visible: exec.view === "loading"
        semanticsLabel: Texts.t("app.polish.loading")
    }
    TarnEmptyState {
        objectName: "exec-old-server"
        width: parent.width
        height: visible ? 320 : 0
        bounded: false
        visible: exec.view === "outdated"
        icon: TarnIcons.server
        title: exec.text("app.pbxupdate.needed", "Your PBX needs an update for this feature.", {}, page.rev)
    }
    TarnEmptyState {
        objectName: "exec-none"
        width: parent.width
        height: visible ? 320 : 0
        bounded: false
        visible: exec.view === "none"
        icon: TarnIcons.people
        title: exec.text("app.exec.none", "You're not set up as an executive or an assistant. Your administrator can set this up.", {}, page.rev)
    }
    // The full error view: the load itself failed, or both calls did.
    TarnEmptyState {
        objectName: "exec-error"
        width: parent.width
        height: visible ? 320 : 0
        bounded: false
        visible: exec.view === "error" || exec.view === "failed"
        icon: TarnIcons.warning
        title: page.loadErrorText
        message: exec.errorMessage
        action: Component {
            TarnButton {
                objectName: "exec-retry"
                label: page.retryText
                variant: "secondary"
                onClicked: exec.retry()
            }
        }
    }
    // The compact error view above what did load.
    Column {
        objectName: "exec-error"
        width: parent.width
        visible: exec.compactError
        spacing: 4
        TarnNotice {
            x: 16
            width: parent.width - 32
            tone: "danger"
            message: page.loadErrorText
            action: Component {
                TarnButton {
                    objectName: "exec-retry"
                    label: page.retryText
                    variant: "secondary"
                    size: "small"
                    onClicked: exec.retry()
                }
            }
        }
        TarnLabel {
            objectName: "exec-error-detail"
            x: 16
            width: parent.width - 32
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            textStyle: "caption"
            color: TarnTokens.textSecondary
            text: exec.errorMessage
        }
    }
    TarnSection {
        objectName: "exec-screening"
        width: parent.width
        visible: exec.hasPanel
        header: exec.text("app.exec.my_screening", "My call screening", {}, page.rev)
        footer: exec.text("app.exec.assistants", "Assistants: {names}", { names: exec.assistantNames }, page.rev)
        Repeater {
            model: [
                { wire: "off", key: "app.exec.screen_off", fallback: "Calls ring me" },
                { wire: "external", key: "app.exec.screen_external", fallback: "Outside callers ring my assistant" },
                { wire: "all", key: "app.exec.screen_all", fallback: "Every caller rings my assistant" }
            ]
            delegate: TarnListTile {
                id: choice
                required property var modelData
                readonly property bool chosen: exec.selected === choice.modelData.wire
                objectName: "exec-screening-" + choice.modelData.wire
                width: parent ? parent.width : 0
                title: exec.text(choice.modelData.key, choice.modelData.fallback, {}, page.rev)
                tappable: true
                enabled: !exec.panelBusy
                Accessible.selected: choice.chosen
                Accessible.checkable: true
                Accessible.checked: choice.chosen
                trailing: choice.chosen ? checkComp : null
                onTapped: exec.choose(choice.modelData.wire)
            }
        }
    }
    Component {
        id: checkComp
        TarnIcon { code: TarnIcons.check; size: 20; color: TarnTokens.accent }
    }
    Repeater {
        model: exec.view === "list" ? exec.executives : null
        delegate: TarnSection {
            id: row
            required property string userId
            required property string name
            required property string subtitle
            required property bool dnd
            required property bool canControl
            required property bool busy
            width: parent ? parent.width : 0
            TarnListTile {
                objectName: "exec-" + row.userId
                width: parent ? parent.width : 0
                title: row.name
                subtitle: row.subtitle
                Accessible.name: row.name + (row.subtitle !== "" ? ", " + row.subtitle : "")
                leading: Component {
                    TarnIcon {
                        code: row.dnd ? TarnIcons.bellOff : TarnIcons.person
                        size: 24
                        color: row.dnd ? TarnTokens.danger : TarnTokens.textSecondary
                    }
                }
                trailing: row.canControl ? toggleComp : null
                Component {
                    id: toggleComp
                    TarnButton {
                        objectName: "exec-toggle-" + row.userId
                        variant: "secondary"
                        size: "small"
                        enabled: !row.busy
                        label: row.dnd ? exec.text("app.exec.set_available", "Set available", {}, page.rev)
                                       : exec.text("app.exec.set_dnd", "Do not disturb", {}, page.rev)
                        Accessible.name: label + ", " + row.name
                        onClicked: exec.toggle(row.userId)
                    }
                }
            }
        }
    }
}
