pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Contactcentre
import Tarn.Design

// Route "/settings/follow-ups": the user's follow-ups in the groups overdue, today and upcoming,
// each with done and three snoozes. The state object decides; this page shows and commands.
SimplePage {
    id: page
    objectName: "follow-ups-page"
    property var route
    title: Texts.t("app.follow_ups.title")

    FollowUpsScreenState {
        id: st
        onToast: (key) => TarnItems.showToast(page, Texts.t(key), {})
    }
    Component.onCompleted: st.start()

    TarnErrorPanel {
        objectName: "follow-ups-failed"
        visible: st.provisionedOnly || (st.failed && !st.loading)
        width: parent.width
        message: Texts.t("app.follow_ups.load_failed")
        canRetry: !st.provisionedOnly
        retryLabel: Texts.t("app.panels.retry")
        retryKey: "follow-ups-retry"
        onRetry: st.retry()
    }
    TarnSpinner {
        objectName: "follow-ups-loading"
        visible: st.loading && !st.empty && !st.failed
        width: 20
        height: 20
        anchors.horizontalCenter: parent.horizontalCenter
        Accessible.name: Texts.t("app.polish.loading")
    }
    TarnEmptyState {
        objectName: "follow-ups-empty"
        visible: st.empty
        width: parent.width
        icon: TarnIcons.inbox
        title: Texts.t("app.follow_ups.empty_title")
        message: Texts.t("app.follow_ups.empty")
    }
    Column {
        id: list
        width: parent.width
        spacing: 4
        Repeater {
            model: st.rows
            delegate: Item {
                id: row
                required property string rowKey
                required property bool header
                required property string groupKey
                required property int count
                required property string followUpId
                required property string followUpText
                required property string due
                required property bool overdue
                required property bool busy
                objectName: row.rowKey
                width: list.width
                height: row.header ? heading.height + 8 : tile.height + actions.height + 8
                Accessible.role: row.header ? Accessible.Heading : Accessible.ListItem
                Accessible.name: row.header ? heading.text
                    : row.followUpText + ", " + Texts.t("app.follow_ups.due", { when: row.due })
                // Activating a row takes the keyboard to its actions (the row itself opens nothing).
                Accessible.onPressAction: if (!row.header) doneButton.forceActiveFocus()
                TarnLabel {
                    id: heading
                    visible: row.header
                    y: 8
                    text: row.header ? Texts.t(row.groupKey) + " (" + row.count + ")" : ""
                    font.weight: Font.DemiBold
                    color: TarnTokens.textSecondary
                }
                TarnListTile {
                    id: tile
                    visible: !row.header
                    width: parent.width
                    title: row.followUpText
                    titleMaxLines: 2
                    subtitle: row.header ? "" : Texts.t("app.follow_ups.due", { when: row.due })
                    leading: Component {
                        TarnIcon {
                            code: row.overdue ? TarnIcons.warning : TarnIcons.clock
                            color: row.overdue ? TarnTokens.danger : TarnTokens.textSecondary
                        }
                    }
                }
                Flow {
                    id: actions
                    visible: !row.header
                    anchors.top: tile.bottom
                    x: 12
                    width: parent.width - 24
                    spacing: 8
                    TarnButton {
                        id: doneButton
                        objectName: "follow-up-done-" + row.followUpId
                        size: "small"
                        variant: "secondary"
                        enabled: !row.busy
                        label: Texts.t("app.follow_ups.done")
                        Accessible.name: label + ", " + row.followUpText
                        onClicked: st.done(row.followUpId)
                    }
                    Repeater {
                        model: ["hour", "tomorrow", "threeDays"]
                        TarnButton {
                            id: snoozeButton
                            required property string modelData
                            objectName: "follow-up-" + snoozeButton.modelData + "-" + row.followUpId
                            size: "small"
                            variant: "ghost"
                            enabled: !row.busy
                            label: Texts.t(snoozeButton.modelData === "hour" ? "app.follow_ups.snooze_hour"
                                           : snoozeButton.modelData === "tomorrow" ? "app.follow_ups.snooze_tomorrow"
                                           : "app.follow_ups.snooze_three_days")
                            Accessible.name: label + ", " + row.followUpText
                            onClicked: st.snooze(row.followUpId, snoozeButton.modelData)
                        }
                    }
                }
            }
        }
    }
}
