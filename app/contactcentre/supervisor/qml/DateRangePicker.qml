pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Design

// A date-range picker built from the month grid: the first tap (or Enter) picks the first day,
// the second the last; arrows move a day or a week, Page Up and Page Down a month. Days outside
// [from, to] cannot be picked. `picked(first, last)` on confirm; nothing on cancel.
B.Popup {
    id: picker
    property date minDate
    property date maxDate
    property date first
    property date last
    property bool hasFirst: false
    property bool hasLast: false
    property date cursor: new Date()
    signal picked(date first, date last)

    function ask(initialFirst, initialLast, from, to) {
        minDate = from
        maxDate = to
        hasFirst = !isNaN(initialFirst.getTime())
        hasLast = !isNaN(initialLast.getTime())
        if (hasFirst) first = initialFirst
        if (hasLast) last = initialLast
        cursor = hasFirst ? initialFirst : to
        open()
        grid.forceActiveFocus()
    }
    function dayOnly(d) { return new Date(d.getFullYear(), d.getMonth(), d.getDate()) }
    function selectable(d) { return dayOnly(d) >= dayOnly(minDate) && dayOnly(d) <= dayOnly(maxDate) }
    function inRange(d) {
        if (!hasFirst) return false
        const end = hasLast ? last : first
        return dayOnly(d) >= dayOnly(first) && dayOnly(d) <= dayOnly(end)
    }
    function choose(d) {
        if (!selectable(d)) return
        if (!hasFirst || hasLast) {
            first = d; hasFirst = true; hasLast = false
        } else if (dayOnly(d) < dayOnly(first)) {
            last = first; first = d; hasLast = true
        } else {
            last = d; hasLast = true
        }
        cursor = d
    }
    function move(days, months) {
        let d = new Date(cursor.getFullYear(), cursor.getMonth() + months, cursor.getDate() + days)
        // A month away lands on the nearest day that can be picked: from the 29th of the month
        // before, the month of a range that ends on the 1st is still reached.
        if (months !== 0 && dayOnly(d) > dayOnly(maxDate)) d = dayOnly(maxDate)
        if (months !== 0 && dayOnly(d) < dayOnly(minDate)) d = dayOnly(minDate)
        if (selectable(d)) cursor = d
    }

    parent: T.Overlay.overlay
    width: parent ? parent.width : 440
    height: parent ? parent.height : 520
    modal: true
    focus: true
    padding: 0
    dim: false
    closePolicy: B.Popup.CloseOnEscape | B.Popup.CloseOnPressOutside
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    contentItem: Item {
        Rectangle {
            objectName: "rg-range-picker"
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 360)
            height: body.implicitHeight + 32
            radius: 16
            color: TarnTokens.surface
            border.width: 0.5
            border.color: TarnTokens.border
            Column {
                id: body
                x: 16; y: 16; width: parent.width - 32
                spacing: 8
                Item {
                    width: parent.width; height: 48
                    TarnIconButton {
                        objectName: "rg-range-prev"
                        anchors.left: parent.left; anchors.verticalCenter: parent.verticalCenter
                        icon: TarnIcons.chevronLeft
                        tooltip: Texts.t("app.supervisor.rg_range_prev")
                        onClicked: picker.move(0, -1)
                    }
                    TarnLabel {
                        objectName: "rg-range-month"
                        anchors.centerIn: parent
                        text: Qt.locale().standaloneMonthName(picker.cursor.getMonth()) + " " + picker.cursor.getFullYear()
                        textStyle: "title"
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    TarnIconButton {
                        objectName: "rg-range-next"
                        anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                        icon: TarnIcons.chevronRight
                        tooltip: Texts.t("app.supervisor.rg_range_next")
                        onClicked: picker.move(0, 1)
                    }
                }
                B.DayOfWeekRow {
                    width: parent.width
                    delegate: TarnLabel {
                        required property string shortName
                        text: shortName
                        horizontalAlignment: Text.AlignHCenter
                        textStyle: "caption"
                        color: TarnTokens.textSecondary
                    }
                }
                TarnMonthGrid {
                    id: grid
                    objectName: "rg-range-grid"
                    width: parent.width
                    month: picker.cursor.getMonth()
                    year: picker.cursor.getFullYear()
                    focus: true
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Table
                    Accessible.name: Texts.t("app.supervisor.rg_range_title")
                    Keys.onLeftPressed: picker.move(-1, 0)
                    Keys.onRightPressed: picker.move(1, 0)
                    Keys.onUpPressed: picker.move(-7, 0)
                    Keys.onDownPressed: picker.move(7, 0)
                    Keys.onPressed: (e) => {
                        if (e.key === Qt.Key_PageUp) { picker.move(0, -1); e.accepted = true }
                        else if (e.key === Qt.Key_PageDown) { picker.move(0, 1); e.accepted = true }
                        else if (e.key === Qt.Key_Return || e.key === Qt.Key_Enter || e.key === Qt.Key_Space) {
                            picker.choose(picker.cursor); e.accepted = true
                        }
                    }
                    onClicked: (d) => picker.choose(d)
                    delegate: Rectangle {
                        id: day
                        required property var modelData
                        readonly property date when: modelData.date
                        readonly property bool here: modelData.month === grid.month
                        readonly property bool can: here && picker.selectable(when)
                        readonly property bool chosen: here && picker.inRange(when)
                        readonly property bool atCursor: here && picker.dayOnly(when).getTime() === picker.dayOnly(picker.cursor).getTime()
                        objectName: here ? "rg-day-" + Qt.formatDate(when, "yyyy-MM-dd") : ""
                        width: grid.width / 7
                        height: 40
                        radius: 20
                        color: chosen ? TarnTokens.accent : "transparent"
                        border.width: atCursor && grid.activeFocus ? 2 : (modelData.today ? 1 : 0)
                        border.color: TarnTokens.accent
                        opacity: here ? 1 : 0
                        TarnLabel {
                            anchors.centerIn: parent
                            text: day.modelData.day
                            color: day.chosen ? TarnTokens.onAccent : (day.can ? TarnTokens.textPrimary : TarnTokens.textDisabled)
                        }
                        Accessible.role: Accessible.Button
                        Accessible.name: Qt.formatDate(day.when, Qt.locale().dateFormat(Locale.LongFormat))
                        Accessible.selected: day.chosen
                        Accessible.onPressAction: picker.choose(day.when)
                    }
                }
                TarnLabel {
                    objectName: "rg-range-value"
                    width: parent.width
                    text: picker.hasFirst
                        ? Qt.formatDate(picker.first, "yyyy-MM-dd") + " – " + Qt.formatDate(picker.hasLast ? picker.last : picker.first, "yyyy-MM-dd")
                        : Texts.t("app.supervisor.rg_range_hint")
                    color: TarnTokens.textSecondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    TarnButton {
                        objectName: "rg-range-cancel"
                        variant: "ghost"; size: "small"
                        label: Texts.t("app.supervisor_area.live_cancel")
                        onClicked: picker.close()
                    }
                    TarnButton {
                        objectName: "rg-range-ok"
                        variant: "primary"; size: "small"
                        enabled: picker.hasFirst
                        label: Texts.t("app.supervisor.rg_range_ok")
                        onClicked: {
                            picker.close()
                            picker.picked(picker.first, picker.hasLast ? picker.last : picker.first)
                        }
                    }
                }
            }
        }
    }
}
