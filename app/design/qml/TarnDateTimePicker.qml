pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Design

// A day on a month grid, then an hour and a minute on the time picker. Days outside [from, to]
// cannot be picked. Arrows move a day or a week, Page Up and Page Down a month, Return picks the
// day; then the time picker's keys. Dates go in and out as "yyyy-MM-dd" (no time zone games).
// `start(day, from, to, hour, minute)` opens on the day step; `picked(day, hour, minute)` at the
// end; `cancelled()` from either step.
Column {
    id: picker
    // The controls' keys: <keyPrefix>, -prev, -next, -month, -grid, -day-<yyyy-MM-dd>, -cancel,
    // -continue, and the time picker's under <keyPrefix>-time.
    property string keyPrefix: "tarn-datetime"
    property string title: ""
    property string prevLabel: ""
    property string nextLabel: ""
    property string continueLabel: ""
    property string cancelLabel: ""
    property string hourLabel: ""
    property string minuteLabel: ""
    property string setLabel: ""
    property string step: "date"  // "date", "time"
    property date cursor: new Date()
    property date minDate: new Date()
    property date maxDate: new Date()
    property int startHour: 0
    property int startMinute: 0
    signal picked(string day, int hour, int minute)
    signal cancelled()
    objectName: picker.keyPrefix
    spacing: 8

    function parse(text) {
        const p = String(text).split("-")
        return new Date(Number(p[0]), Number(p[1]) - 1, Number(p[2]))
    }
    function dayOnly(d) { return new Date(d.getFullYear(), d.getMonth(), d.getDate()) }
    function selectable(d) { return dayOnly(d) >= dayOnly(minDate) && dayOnly(d) <= dayOnly(maxDate) }
    function iso(d) { return Qt.formatDate(d, "yyyy-MM-dd") }
    function start(day, from, to, hour, minute) {
        minDate = parse(from)
        maxDate = parse(to)
        const d = parse(day)
        cursor = selectable(d) ? d : minDate
        startHour = hour
        startMinute = minute
        step = "date"
        grid.forceActiveFocus()
    }
    function move(days, months) {
        const d = new Date(cursor.getFullYear(), cursor.getMonth() + months, cursor.getDate() + days)
        if (selectable(d)) cursor = d
        else if (months !== 0) cursor = months < 0 ? minDate : maxDate
    }
    function chooseDay(d) {
        if (!selectable(d)) return
        cursor = d
        step = "time"
        time.start(startHour, startMinute)
    }

    TarnLabel {
        visible: picker.title !== ""
        width: parent.width
        text: picker.title
        textStyle: "title"
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Column {
        visible: picker.step === "date"
        width: parent.width
        spacing: 8
        Item {
            width: parent.width; height: 48
            TarnIconButton {
                objectName: picker.keyPrefix + "-prev"
                anchors.left: parent.left; anchors.verticalCenter: parent.verticalCenter
                icon: TarnIcons.chevronLeft
                tooltip: picker.prevLabel
                Accessible.name: picker.prevLabel
                onClicked: picker.move(0, -1)
            }
            TarnLabel {
                objectName: picker.keyPrefix + "-month"
                anchors.centerIn: parent
                text: Qt.locale().standaloneMonthName(picker.cursor.getMonth()) + " " + picker.cursor.getFullYear()
                textStyle: "title"
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            TarnIconButton {
                objectName: picker.keyPrefix + "-next"
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                icon: TarnIcons.chevronRight
                tooltip: picker.nextLabel
                Accessible.name: picker.nextLabel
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
            objectName: picker.keyPrefix + "-grid"
            width: parent.width
            month: picker.cursor.getMonth()
            year: picker.cursor.getFullYear()
            focus: true
            activeFocusOnTab: true
            Accessible.role: Accessible.Table
            Accessible.name: picker.title + " " + Qt.formatDate(picker.cursor, Qt.locale().dateFormat(Locale.LongFormat))
            Keys.onLeftPressed: picker.move(-1, 0)
            Keys.onRightPressed: picker.move(1, 0)
            Keys.onUpPressed: picker.move(-7, 0)
            Keys.onDownPressed: picker.move(7, 0)
            Keys.onEscapePressed: picker.cancelled()
            Keys.onPressed: (e) => {
                if (e.key === Qt.Key_PageUp) { picker.move(0, -1); e.accepted = true }
                else if (e.key === Qt.Key_PageDown) { picker.move(0, 1); e.accepted = true }
                else if (e.key === Qt.Key_Return || e.key === Qt.Key_Enter || e.key === Qt.Key_Space) {
                    picker.chooseDay(picker.cursor); e.accepted = true
                }
            }
            onClicked: (d) => picker.chooseDay(picker.dayOnly(d))
            delegate: Rectangle {
                id: day
                required property var modelData
                readonly property date when: picker.dayOnly(modelData.date)
                readonly property bool here: modelData.month === grid.month
                readonly property bool can: here && picker.selectable(when)
                readonly property bool atCursor: here && when.getTime() === picker.dayOnly(picker.cursor).getTime()
                objectName: here ? picker.keyPrefix + "-day-" + picker.iso(when) : ""
                width: grid.width / 7
                height: 40
                radius: 20
                color: atCursor ? TarnTokens.accent : "transparent"
                border.width: atCursor && grid.activeFocus ? 2 : (modelData.today ? 1 : 0)
                border.color: TarnTokens.accent
                opacity: here ? 1 : 0
                TarnLabel {
                    anchors.centerIn: parent
                    text: day.modelData.day
                    color: day.atCursor ? TarnTokens.onAccent : (day.can ? TarnTokens.textPrimary : TarnTokens.textDisabled)
                }
                Accessible.role: Accessible.Button
                Accessible.name: Qt.formatDate(day.when, Qt.locale().dateFormat(Locale.LongFormat))
                Accessible.selected: day.atCursor
                Accessible.onPressAction: picker.chooseDay(day.when)
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            TarnButton {
                objectName: picker.keyPrefix + "-cancel"
                variant: "ghost"; size: "small"
                label: picker.cancelLabel
                Accessible.name: label
                onClicked: picker.cancelled()
            }
            TarnButton {
                objectName: picker.keyPrefix + "-continue"
                size: "small"
                label: picker.continueLabel
                Accessible.name: label
                onClicked: picker.chooseDay(picker.cursor)
            }
        }
    }
    TarnTimePicker {
        id: time
        visible: picker.step === "time"
        width: parent.width
        keyPrefix: picker.keyPrefix + "-time"
        hourLabel: picker.hourLabel
        minuteLabel: picker.minuteLabel
        setLabel: picker.setLabel
        cancelLabel: picker.cancelLabel
        onPicked: (hour, minute) => picker.picked(picker.iso(picker.cursor), hour, minute)
        onCancelled: picker.cancelled()
    }
}
