pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Contactcentre
import Tarn.Design
import Tarn.Registry

// The team panel: the company's people, whose status the supervisor switches from a sheet, and
// the team hours, each forced open or closed for an hour or back to its plan.
Item {
    id: panel
    objectName: "supervisor-view-team"

    function t(key, args) { return Texts.t("app.supervisor_area." + key, args) }

    TeamPanelState {
        id: st
        objectName: "supervisor-team-state"
        onStatusChoice: (userId, title, choices) => {
            const items = choices.map(c => ({
                value: c.value, label: c.label, key: "team-status-" + c.value,
                icon: c.current ? TarnIcons.check : 0
            }))
            ShellServices.sheets.showAdaptiveSheet({ title: title, items: items }, function (chosen) {
                if (chosen !== undefined) st.setStatus(userId, chosen)
            })
        }
    }
    Component.onCompleted: st.start()

    TarnErrorPanel {
        visible: st.provisionedOnly || (!st.hasData && st.failed)
        anchors.fill: parent
        message: panel.t(st.provisionedOnly ? "live_sign_in" : "team_load_failed")
        canRetry: !st.provisionedOnly
        retryLabel: Texts.t("app.panels.retry")
        onRetry: st.retry()
    }
    TarnSkeletonList {
        visible: !st.provisionedOnly && !st.hasData && !st.failed
        width: parent.width
        rowCount: 6
        semanticsLabel: Texts.t("app.polish.loading")
    }
    Flickable {
        id: flick
        objectName: "team-control-list"
        visible: !st.provisionedOnly && st.hasData
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        Column {
            id: column
            x: 16; y: 8; width: flick.width - 32
            spacing: 8
            TarnLabel {
                width: parent.width
                text: panel.t("team_lead")
                color: TarnTokens.textSecondary
                wrapMode: Text.Wrap
                maximumLineCount: 4
            }
            TarnNotice {
                objectName: st.noticeIsError ? "team-error" : "team-notice"
                visible: st.notice !== ""
                width: parent.width
                tone: st.noticeIsError ? "danger" : "success"
                message: st.notice
            }
            TarnSectionHeading {
                visible: st.showsPeople
                width: parent.width
                text: panel.t("team_people")
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            TarnCard {
                visible: st.showsPeople
                width: parent.width
                padding: 0
                Column {
                    width: parent.width
                    Repeater {
                        model: st.people
                        delegate: TarnListTile {
                            id: person
                            required property string userId
                            required property string personName
                            required property string email
                            objectName: "team-person-" + userId
                            width: parent.width
                            title: personName
                            subtitle: email
                            tappable: true
                            chevron: true
                            leading: Component {
                                TarnAvatar { name: person.personName; size: 36 }
                            }
                            Accessible.name: personName + ", " + email
                            onTapped: st.chooseStatus(userId)
                        }
                    }
                }
            }
            TarnSectionHeading {
                visible: st.showsHours
                width: parent.width
                text: panel.t("team_hours")
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            TarnCard {
                visible: st.showsHours
                width: parent.width
                padding: 0
                Column {
                    id: hoursColumn
                    width: parent.width
                    TarnListTile {
                        objectName: "team-hours-none"
                        visible: hoursRepeater.count === 0
                        width: parent.width
                        title: panel.t("team_hours_none")
                        leading: Component {
                            TarnIconTile { icon: TarnIcons.clock }
                        }
                        Accessible.name: title
                    }
                    Repeater {
                        id: hoursRepeater
                        model: st.hours
                        delegate: Column {
                            id: schedule
                            required property string scheduleId
                            required property string scheduleName
                            required property string scheduleState
                            required property bool isOpen
                            required property bool forced
                            readonly property string stateText: panel.t("hours_" + scheduleState)
                            readonly property string line: panel.t(forced ? "team_hours_forced" : "team_hours_now",
                                                                   { "state": stateText })
                            objectName: "team-schedule-" + scheduleId
                            width: hoursColumn.width
                            bottomPadding: 12
                            TarnListTile {
                                width: parent.width
                                title: schedule.scheduleName
                                subtitle: schedule.line
                                subtitleKey: "team-schedule-state-" + schedule.scheduleId
                                leading: Component {
                                    TarnIconTile { icon: TarnIcons.clock; tone: schedule.isOpen ? "available" : "" }
                                }
                                Accessible.name: schedule.scheduleName + ", " + schedule.line
                            }
                            Flow {
                                x: 16
                                width: parent.width - 32
                                spacing: 8
                                TarnButton {
                                    objectName: "team-open-" + schedule.scheduleId
                                    size: "small"
                                    variant: "secondary"
                                    label: panel.t("team_force_open")
                                    Accessible.name: label + ", " + schedule.scheduleName
                                    onClicked: st.force(schedule.scheduleId, "open")
                                }
                                TarnButton {
                                    objectName: "team-closed-" + schedule.scheduleId
                                    size: "small"
                                    variant: "secondary"
                                    label: panel.t("team_force_closed")
                                    Accessible.name: label + ", " + schedule.scheduleName
                                    onClicked: st.force(schedule.scheduleId, "closed")
                                }
                                TarnButton {
                                    objectName: "team-clear-" + schedule.scheduleId
                                    visible: schedule.forced
                                    size: "small"
                                    variant: "primary"
                                    label: panel.t("team_force_clear")
                                    Accessible.name: label + ", " + schedule.scheduleName
                                    onClicked: st.clearForce(schedule.scheduleId)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
