pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// How a console tab opens a detail page: from 720 px in a pane beside its list, which keeps
// 360 px; narrower the page takes the list's place and shows its back button. Each page opened
// starts afresh and replaces the one shown; the pane is "section-split-<n>", n counting the
// pages opened. A page closes itself with its `closed` signal.
Item {
    id: split
    // The tab's list side.
    default property alias list: listSide.data
    // The page's frame when it takes the list's place.
    property string pageKey: ""
    readonly property bool wide: width >= 720
    readonly property bool opened: split.page !== null
    // The page shown. QtObject: typed Item, Qt 6.4's qmlcachegen crashes on this file.
    property QtObject page: null
    property int serial: 0
    signal pageClosed()

    // Builds `component` with `properties` (and `showBack`) and shows it; returns the page.
    function openConsolePage(component, properties) {
        split.dropPage()
        split.serial += 1
        const made = component.createObject(pane, Object.assign({ "showBack": !split.wide }, properties || {}))
        if (!made)
            return null
        made.width = Qt.binding(() => pane.width)
        made.height = Qt.binding(() => pane.height)
        made.showBack = Qt.binding(() => !split.wide)
        if (made.closed)
            made.closed.connect(split.closeConsolePage)
        split.page = made
        return made
    }
    function closeConsolePage() {
        if (!split.page)
            return
        split.dropPage()
        split.pageClosed()
    }
    function dropPage() {
        const old = split.page
        split.page = null
        if (old) {
            old.visible = false
            old.parent = null
            old.destroy()
        }
    }

    Item {
        id: listSide
        width: split.wide && split.opened ? 360 : split.width
        height: split.height
        visible: split.wide || !split.opened
    }
    Rectangle {
        visible: split.wide && split.opened
        x: listSide.width
        width: 0.5
        height: split.height
        color: TarnTokens.border
    }
    Item {
        id: pane
        objectName: split.wide ? "section-split-" + split.serial : split.pageKey
        x: split.wide ? listSide.width + 1 : 0
        width: split.width - x
        height: split.height
        visible: split.opened
    }
}
