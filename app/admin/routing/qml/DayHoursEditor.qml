pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// Today's opening hours of one schedule: for today only or for every such weekday, closed all
// day or a list of spans picked on a time picker; saving rereads the schedule first.
Item {
    id: page
    objectName: "admin-day-editor"
    property var args: null  // {scheduleId, name, date, weekday}
    property bool showBack: false
    signal closed()
    readonly property int rev: ShellServices.textRevision
    function t(key, a) { return ShellServices.text(key, page.rev, a === undefined ? {} : a) }
    readonly property string dayLabel: page.t("app.admin.hours_day_" + st.weekday)
    property int pickIndex: -1
    property bool pickEnd: false
    property var pickAt: [0, 0]
    signal pickRequested()
    function pick(index, end) {
        page.pickIndex = index
        page.pickEnd = end
        page.pickAt = st.pickerStart(index, end)
        pickerPopup.open()
        page.pickRequested()
    }
    Keys.onEscapePressed: page.closed()

    DayEditorState {
        id: st
        objectName: "admin-day-state"
        onToast: (key, a) => TarnItems.showToast(page, page.t(key, a), {})
        onClosed: page.closed()
    }
    Component.onCompleted: if (page.args) st.open(page.args.scheduleId, page.args.name, page.args.date, page.args.weekday)

    Row {
        id: head
        x: 12; y: 8
        width: parent.width - 24
        height: 40
        spacing: 8
        TarnIconButton {
            objectName: "admin-day-back"
            visible: page.showBack
            icon: TarnIcons.chevronLeft
            tooltip: page.t("app.me.back_to_me")
            Accessible.name: tooltip
            onClicked: page.closed()
        }
        TarnLabel {
            objectName: "admin-day-title"
            width: parent.width - 48
            anchors.verticalCenter: parent.verticalCenter
            text: page.t("app.admin.hours_today_title", {name: st.name})
            textStyle: "title"
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
        }
    }
    Item {
        y: head.y + head.height + 8
        width: parent.width
        height: parent.height - y
        TarnSkeletonList { visible: st.phase === "loading"; width: parent.width; rowCount: 6 }
        TarnErrorPanel {
            visible: st.phase === "error"
            width: parent.width - 24; x: 12
            bounded: false
            panelKey: "admin-day-error"
            retryKey: "admin-day-retry"
            message: page.t(st.errorKey)
            canRetry: true
            retryLabel: page.t("app.panels.retry")
            onRetry: st.reload()
        }
        Flickable {
            objectName: "admin-day-hours"
            visible: st.phase === "ready"
            anchors.fill: parent
            contentHeight: column.implicitHeight + 32
            clip: true
            Column {
                id: column
                x: 12
                width: parent.width - 24
                spacing: 12
                TarnLabel {
                    objectName: "admin-day-label"
                    text: page.dayLabel
                    textStyle: "bodyLarge"
                }
                TarnSection {
                    width: parent.width
                    TarnSwitchRow {
                        objectName: "admin-day-today-only"
                        width: parent ? parent.width : 0
                        title: page.t("app.admin.hours_today_only")
                        value: st.todayOnly
                        Accessible.name: title
                        onChanged: (v) => st.todayOnly = v
                    }
                    TarnSwitchRow {
                        objectName: "admin-day-closed"
                        width: parent ? parent.width : 0
                        title: page.t("app.admin.hours_closed_all_day")
                        value: st.closedAllDay
                        Accessible.name: title
                        onChanged: (v) => st.closedAllDay = v
                    }
                }
                TarnLabel {
                    objectName: "admin-day-hours-note"
                    width: parent.width
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    color: TarnTokens.textSecondary
                    text: st.todayOnly ? page.t("app.admin.hours_today_only_note", {date: st.date, day: page.dayLabel})
                                       : page.t("app.admin.hours_every_week", {day: page.dayLabel})
                }
                TarnSection {
                    width: parent.width
                    visible: st.spanCount > 0
                    Repeater {
                        model: st.spans
                        delegate: TarnListTile {
                            id: span
                            required property string spanKey
                            required property string spanStart
                            required property string spanEnd
                            objectName: "admin-day-span-" + spanKey
                            width: parent ? parent.width : 0
                            title: spanStart + " – " + spanEnd
                            Accessible.name: title
                            leading: Component { TarnIcon { code: TarnIcons.clock; size: 20; color: TarnTokens.textSecondary } }
                            trailing: Component {
                                Row {
                                    spacing: 4
                                    TarnButton {
                                        objectName: "admin-day-span-start-" + span.spanKey
                                        size: "small"
                                        variant: "ghost"
                                        label: page.t("app.admin.hours_from")
                                        Accessible.name: label + " " + span.spanStart
                                        onClicked: page.pick(Number(span.spanKey), false)
                                    }
                                    TarnButton {
                                        objectName: "admin-day-span-end-" + span.spanKey
                                        size: "small"
                                        variant: "ghost"
                                        label: page.t("app.admin.hours_to")
                                        Accessible.name: label + " " + span.spanEnd
                                        onClicked: page.pick(Number(span.spanKey), true)
                                    }
                                    TarnIconButton {
                                        objectName: "admin-day-span-remove-" + span.spanKey
                                        icon: TarnIcons.trash
                                        compact: true
                                        tooltip: page.t("app.admin.hours_remove_span")
                                        Accessible.name: tooltip + " " + span.title
                                        onClicked: st.removeSpan(Number(span.spanKey))
                                    }
                                }
                            }
                        }
                    }
                }
                TarnButton {
                    objectName: "admin-day-span-add"
                    visible: st.spanCount > 0
                    variant: "secondary"
                    size: "small"
                    icon: TarnIcons.plus
                    label: page.t("app.admin.hours_add_span")
                    Accessible.name: label
                    onClicked: st.addSpan()
                }
                TarnNotice {
                    objectName: "admin-day-invalid"
                    visible: st.validationError !== ""
                    width: parent.width
                    tone: "error"
                    message: page.t(st.validationError)
                }
                TarnButton {
                    objectName: "admin-day-save"
                    width: parent.width
                    expand: true
                    label: page.t("app.admin.hours_save")
                    loading: st.saving
                    Accessible.name: label
                    onClicked: st.save()
                }
            }
        }
    }

    B.Popup {
        id: pickerPopup
        objectName: "admin-day-picker"
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 300
        modal: true
        focus: true
        padding: 0
        dim: false
        closePolicy: B.Popup.CloseOnEscape
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        TarnDialog {
            anchors.fill: parent
            title: page.pickEnd ? page.t("app.admin.hours_to") : page.t("app.admin.hours_from")
            content: Component {
                TarnTimePicker {
                    id: picker
                    keyPrefix: "admin-day-time"
                    hourLabel: page.t("app.admin.hours_hour")
                    minuteLabel: page.t("app.admin.hours_minute")
                    setLabel: page.t("app.admin.hours_pick_set")
                    cancelLabel: page.t("app.admin.cancel")
                    onPicked: (hour, minute) => {
                        st.pickTime(page.pickIndex, page.pickEnd, hour, minute)
                        pickerPopup.close()
                    }
                    onCancelled: pickerPopup.close()
                    Component.onCompleted: picker.start(page.pickAt[0], page.pickAt[1])
                    Connections {
                        target: page
                        function onPickRequested() { picker.start(page.pickAt[0], page.pickAt[1]) }
                    }
                }
            }
        }
    }
}
