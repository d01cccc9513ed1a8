pragma ComponentBehavior: Bound
import QtQuick

// Six weeks of a month, seven days a row from the locale's first day of the week, as the
// `delegate` draws them (a seventh of the width each). Each cell gets `modelData`: { date,
// day, month, year, today }; a tap on a cell gives `clicked(date)`. Qt's own month grid
// writes a "pressed" property into each cell's context, which a cell with required
// properties does not have: it logged a warning per cell each time one was made.
Item {
    id: grid
    property int month: new Date().getMonth()
    property int year: new Date().getFullYear()
    property Component delegate
    signal clicked(date date)

    readonly property var days: {
        const first = new Date(grid.year, grid.month, 1)
        let before = (first.getDay() - Qt.locale().firstDayOfWeek + 7) % 7
        // A row of the month before always shows, as on the platform's own grid.
        if (before === 0) before = 7
        const now = new Date()
        const out = []
        for (let i = 0; i < 42; ++i) {
            const d = new Date(grid.year, grid.month, 1 - before + i)
            out.push({
                "date": d, "day": d.getDate(), "month": d.getMonth(), "year": d.getFullYear(),
                "today": d.getFullYear() === now.getFullYear() && d.getMonth() === now.getMonth()
                         && d.getDate() === now.getDate()
            })
        }
        return out
    }

    implicitWidth: cells.implicitWidth
    implicitHeight: cells.implicitHeight

    Grid {
        id: cells
        width: grid.width
        columns: 7
        Repeater {
            model: grid.days
            delegate: grid.delegate
        }
    }
    TapHandler {
        onTapped: (point) => {
            const cell = cells.childAt(point.position.x, point.position.y)
            if (cell && cell.modelData) grid.clicked(cell.modelData.date)
        }
    }
}
