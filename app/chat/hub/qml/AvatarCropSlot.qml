import QtQuick
import Tarn.Registry

// The crop sheet of a picked picture (a room's photo): the contacts bring it ("avatar-crop");
// chat does not import that feature, so the part is typed loosely.
Loader {
    id: slot
    signal cropped(var jpeg)
    readonly property var part: slot.item
    function openFor(file) {
        if (slot.part)
            slot.part.openFor(file)
    }
    source: ShellServices.featurePage("avatar-crop")
    onLoaded: slot.part.cropped.connect(slot.cropped)
}
