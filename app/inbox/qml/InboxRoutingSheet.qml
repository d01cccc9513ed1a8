pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Inbox

// Chooses who gets a team-inbox conversation: colleagues (assign), or a colleague, queue, ring
// group or extension (transfer). Closes with {kind, id}; dismissed, with nothing.
FocusRestoringSheet {
    id: sheet
    objectName: "inbox-routing-sheet"
    property bool assign: true
    property string kind: "user"
    maxWidth: 560
    tall: true
    readonly property var kinds: ["user", "queue", "ring_group", "extension"]
    InboxRoutingSheetState { id: targets }
    onOpened: { sheet.kind = "user"; targets.start(); list.forceActiveFocus() }
    readonly property var shown: targets.loading ? [] : targets.targets(sheet.kind)

    Column {
        id: column
        anchors.fill: parent
        spacing: 10
        TarnLabel {
            textStyle: "headline"
            text: Texts.t(sheet.assign ? "app.inbox.assign_title" : "app.inbox.transfer_title")
        }
        TarnLabel {
            width: parent.width
            wrapMode: Text.Wrap
            color: TarnTokens.textSecondary
            text: Texts.t(sheet.assign ? "app.inbox.assign_lead" : "app.inbox.transfer_lead")
        }
        Flow {
            objectName: "inbox-route-kinds"
            visible: !sheet.assign
            width: parent.width
            spacing: 8
            Repeater {
                model: sheet.kinds
                delegate: TarnChip {
                    required property string modelData
                    objectName: "inbox-route-kind-" + modelData
                    label: Texts.t("app.inbox.target_" + modelData)
                    selected: sheet.kind === modelData
                    Accessible.name: label
                    onTapped: sheet.kind = modelData
                }
            }
        }
        Item {
            width: parent.width
            height: column.height - y
            TarnSpinner { anchors.centerIn: parent; visible: targets.loading }
            TarnLabel {
                objectName: "inbox-no-targets"
                visible: !targets.loading && sheet.shown.length === 0
                anchors.centerIn: parent
                text: Texts.t("app.inbox.no_targets")
            }
            ListView {
                id: list
                objectName: "inbox-route-targets"
                anchors.fill: parent
                clip: true
                visible: sheet.shown.length > 0
                model: sheet.shown
                keyNavigationEnabled: true
                Keys.onReturnPressed: if (currentIndex >= 0) sheet.finish({ kind: sheet.kind, id: sheet.shown[currentIndex].id })
                delegate: TarnListTile {
                    required property var modelData
                    required property int index
                    objectName: "inbox-route-" + modelData.id
                    width: ListView.view.width
                    title: modelData.label
                    tappable: true
                    highlight: ListView.isCurrentItem && list.activeFocus ? modelData.label : ""
                    Accessible.name: modelData.label
                    onTapped: sheet.finish({ kind: sheet.kind, id: modelData.id })
                }
            }
        }
    }
}
