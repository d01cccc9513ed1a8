pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Admin
import Tarn.Auth
import Tarn.Design
import Tarn.Registry

// The hours tab: one card per schedule with its state, why, the auto/open/closed choice, a
// forced break, today as a holiday and today's hours (the day editor: beside the cards from
// 720 px, else in their place).
Item {
    id: tab
    objectName: "admin-hours-tab"
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, tab.rev, args === undefined ? {} : args) }

    HoursTabState {
        id: st
        objectName: "admin-hours-state"
        onReloaded: pull.done()
        onToast: (key, args) => TarnItems.showToast(tab, tab.t(key, args), {})
    }
    Component.onCompleted: {
        st.start()
        st.setScreen(AuthServices.stepUp, tab)
    }

    ConsolePageSplit {
        id: split
        anchors.fill: parent
        pageKey: "admin-hours-page"
        TarnSkeletonList { visible: st.phase === "loading"; width: parent.width; rowCount: 6 }
        TarnErrorPanel {
            visible: st.phase === "error"
            width: parent.width - 24; x: 12
            bounded: false
            panelKey: "admin-hours-error"
            retryKey: "admin-hours-retry"
            message: tab.t(st.errorKey)
            canRetry: true
            retryLabel: tab.t("app.panels.retry")
            onRetry: st.reload()
        }
        TarnEmptyState {
            visible: st.phase === "empty"
            width: parent.width; height: 220
            titleKey: "admin-hours-empty"
            icon: TarnIcons.clock
            title: tab.t("app.admin.hours_none")
        }
        ListView {
            id: cards
            objectName: "admin-hours-list"
            visible: st.phase === "list"
            anchors.fill: parent
            anchors.margins: 12
            spacing: 12
            clip: true
            model: st.cards
            Accessible.role: Accessible.List
            Accessible.name: tab.t("app.admin.tab_hours")
            delegate: TarnCard {
                id: card
                required property string scheduleId
                required property string scheduleName
                required property string stateKey
                required property string tone
                required property string whyKey
                required property var whyArgs
                required property string mode
                required property bool busy
                objectName: "admin-schedule-" + scheduleId
                width: ListView.view ? ListView.view.width : 0
                Accessible.role: Accessible.ListItem
                Accessible.name: scheduleName + ", " + tab.t(stateKey) + ", " + tab.t(whyKey, whyArgs)
                Column {
                    id: body
                    width: parent.width
                    spacing: 10
                    Row {
                        width: parent.width
                        spacing: 10
                        TarnIconTile { icon: TarnIcons.clock; anchors.verticalCenter: parent.verticalCenter }
                        Column {
                            width: parent.width - 46 - pill.width - 10
                            anchors.verticalCenter: parent.verticalCenter
                            TarnLabel {
                                width: parent.width
                                text: card.scheduleName
                                textStyle: "bodyLarge"
                                elide: Text.ElideRight
                            }
                            TarnLabel {
                                objectName: "admin-schedule-why-" + card.scheduleId
                                width: parent.width
                                text: tab.t(card.whyKey, card.whyArgs)
                                color: TarnTokens.textSecondary
                                wrapMode: Text.Wrap
                                maximumLineCount: 6
                            }
                        }
                        TarnStatusPill {
                            id: pill
                            objectName: "admin-schedule-state-" + card.scheduleId
                            anchors.verticalCenter: parent.verticalCenter
                            text: tab.t(card.stateKey)
                            tone: card.tone
                        }
                    }
                    TarnSpinner { visible: card.busy; width: 20; height: 20 }
                    TarnSegmented {
                        objectName: "admin-schedule-mode-" + card.scheduleId
                        visible: !card.busy
                        width: parent.width
                        selected: card.mode
                        options: [{ key: "admin-schedule-auto-" + card.scheduleId, value: "auto", label: tab.t("app.admin.hours_mode_auto") },
                                  { key: "admin-schedule-open-" + card.scheduleId, value: "open", label: tab.t("app.admin.hours_mode_open") },
                                  { key: "admin-schedule-closed-" + card.scheduleId, value: "closed", label: tab.t("app.admin.hours_mode_closed") }]
                        onChanged: (value) => st.setMode(card.scheduleId, value)
                    }
                    Flow {
                        visible: !card.busy
                        width: parent.width
                        spacing: 8
                        TarnButton {
                            objectName: "admin-schedule-break-" + card.scheduleId
                            size: "small"
                            variant: "secondary"
                            label: tab.t("app.admin.hours_break")
                            Accessible.name: label + ", " + card.scheduleName
                            onClicked: st.forceBreak(card.scheduleId)
                        }
                        TarnButton {
                            objectName: "admin-schedule-holiday-" + card.scheduleId
                            visible: st.canAddHoliday
                            size: "small"
                            variant: "secondary"
                            label: tab.t("app.admin.hours_holiday")
                            Accessible.name: label + ", " + card.scheduleName
                            onClicked: st.addHolidayToday(card.scheduleId)
                        }
                        TarnButton {
                            objectName: "admin-schedule-today-" + card.scheduleId
                            visible: st.canEditDay
                            size: "small"
                            variant: "secondary"
                            icon: TarnIcons.clock
                            label: tab.t("app.admin.hours_today")
                            Accessible.name: label + ", " + card.scheduleName
                            onClicked: split.openConsolePage(dayEditor, { "args": st.dayEditorArgs(card.scheduleId) })
                        }
                    }
                }
            }
        }
        TarnRefreshable {
            id: pull
            objectName: "admin-hours-refresh"
            anchors.fill: parent
            flickable: cards
            onRefresh: st.reload()
        }
    }
    Component {
        id: dayEditor
        DayHoursEditor {}
    }

    // The duration of a forced state: seven choices; closing otherwise chooses none.
    B.Popup {
        id: durations
        objectName: "admin-hours-durations-sheet"
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 400
        modal: true
        focus: true
        padding: 0
        dim: false
        visible: st.asking === "duration"
        closePolicy: B.Popup.CloseOnEscape
        onClosed: st.answerDuration(0)
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        TarnDialog {
            anchors.fill: parent
            title: tab.t("app.admin.hours_force_" + st.durationState)
            content: Component {
                Column {
                    objectName: "admin-hours-durations"
                    width: 300
                    Component.onCompleted: if (choices.count > 0) choices.itemAt(0).forceActiveFocus()
                    Connections {
                        target: durations
                        function onOpened() { if (choices.count > 0) choices.itemAt(0).forceActiveFocus() }
                    }
                    Repeater {
                        id: choices
                        model: st.durations
                        delegate: TarnListTile {
                            id: choice
                            required property var modelData
                            objectName: "admin-hours-for-" + modelData.minutes
                            width: 300
                            title: tab.t(modelData.key, {n: modelData.n})
                            tappable: true
                            activeFocusOnTab: true
                            Accessible.name: title
                            leading: Component { TarnIcon { code: TarnIcons.clock; size: 20; color: TarnTokens.textSecondary } }
                            Keys.onReturnPressed: st.answerDuration(choice.modelData.minutes)
                            onTapped: st.answerDuration(choice.modelData.minutes)
                        }
                    }
                }
            }
            actions: [
                TarnButton {
                    objectName: "admin-hours-durations-cancel"
                    variant: "ghost"
                    label: tab.t("app.admin.cancel")
                    Accessible.name: label
                    onClicked: st.answerDuration(0)
                }
            ]
        }
    }

    // Today as a holiday of the schedule's set.
    B.Popup {
        objectName: "admin-hours-holiday-confirm"
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 300
        modal: true
        focus: true
        padding: 0
        dim: false
        visible: st.asking === "holiday"
        closePolicy: B.Popup.CloseOnEscape
        onClosed: st.answerHoliday(false, "")
        onOpened: holidayCancel.forceActiveFocus()
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        TarnDialog {
            anchors.fill: parent
            title: tab.t("app.admin.hours_holiday_title")
            content: Component {
                TarnLabel {
                    objectName: "admin-hours-holiday-message"
                    text: tab.t("app.admin.hours_holiday_message", {date: st.holidayDate, set: st.holidaySet})
                    wrapMode: Text.Wrap
                    maximumLineCount: 6
                    color: TarnTokens.textSecondary
                }
            }
            actions: [
                TarnButton {
                    id: holidayCancel
                    objectName: "admin-hours-holiday-cancel"
                    variant: "ghost"
                    label: tab.t("app.admin.cancel")
                    Accessible.name: label
                    onClicked: st.answerHoliday(false, "")
                },
                TarnButton {
                    objectName: "admin-hours-holiday-ok"
                    label: tab.t("app.admin.hours_holiday")
                    Accessible.name: label
                    onClicked: st.answerHoliday(true, tab.t("app.admin.hours_holiday_name"))
                }
            ]
        }
    }
    RoutingConfirm { state: st }
}
