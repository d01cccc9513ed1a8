import QtQuick
import Tarn.Registry

// A number blocked from the contacts in the blocklist's own sheet: the calls feature brings it
// ("contact-block"); contacts does not import that feature, so the part is typed loosely.
Loader {
    id: slot
    signal blocked(bool isNew)
    readonly property var part: slot.item
    // Fills the sheet for the number and opens it (nothing for a blank number).
    function block(number: string) {
        if (slot.part)
            slot.part.block(number)
    }
    source: ShellServices.featurePage("contact-block")
    onLoaded: slot.part.blocked.connect(slot.blocked)
}
