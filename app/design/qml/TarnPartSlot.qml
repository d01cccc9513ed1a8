import QtQuick

// One part of a control given as a Component (a tile's leading view, a dialog's content), sized
// by the part like a Loader without a size of its own; with `fillsWidth` (`fillsHeight`) the
// part takes the slot's width (height), which the user of the slot then sets, like a Loader
// given a size. The part is built in the context it was written in: Qt 6.4's Loader refuses
// parts written in a file with `pragma ComponentBehavior: Bound`, this slot takes them. It is
// built by an incubator, not createObject: Qt 6.4's component keeps the builder of its last
// createObject (tables sized for the whole file the part is written in) for as long as the
// component lives, while an incubator's goes when the part is done. The incubator builds at once
// unless the slot itself is being built asynchronously (an asynchronous Loader): then the part
// comes when that build is done.
Item {
    id: slot
    property Component sourceComponent: null
    property bool active: true
    property bool fillsWidth: false
    property bool fillsHeight: false
    property Item item: null
    property bool completed_: false
    property var pending_: null
    width: slot.item ? slot.item.width : 0
    height: slot.item ? slot.item.height : 0

    // Takes what a finished incubator built (nothing, said in the log, when it failed).
    function adopt(incubator, component) {
        const made = incubator && incubator.status === Component.Ready ? incubator.object as Item : null
        if (!made)
            console.warn("TarnPartSlot: the part could not be built:", component.errorString())
        if (made && slot.fillsWidth)
            made.width = Qt.binding(() => slot.width)
        if (made && slot.fillsHeight)
            made.height = Qt.binding(() => slot.height)
        slot.item = made
    }
    function rebuild() {
        if (!slot.completed_)
            return
        const old = slot.item
        slot.item = null
        if (old) {
            old.visible = false
            old.parent = null
            old.destroy()
        }
        // A part still being built for an earlier component is dropped when it comes.
        slot.pending_ = null
        if (!slot.active || slot.sourceComponent === null)
            return
        const component = slot.sourceComponent
        const incubator = component.incubateObject(slot, {}, Qt.Synchronous)
        if (incubator && incubator.status === Component.Loading) {
            slot.pending_ = incubator
            incubator.onStatusChanged = function (status) {
                if (slot.pending_ !== incubator) {
                    if (status === Component.Ready)
                        incubator.object.destroy()
                    return
                }
                slot.pending_ = null
                slot.adopt(incubator, component)
            }
            return
        }
        slot.adopt(incubator, component)
    }
    onSourceComponentChanged: slot.rebuild()
    onActiveChanged: slot.rebuild()
    onFillsWidthChanged: slot.rebuild()
    onFillsHeightChanged: slot.rebuild()
    Component.onCompleted: {
        slot.completed_ = true
        slot.rebuild()
    }
}
