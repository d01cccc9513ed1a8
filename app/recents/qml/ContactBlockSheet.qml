import QtQuick
import Tarn.Recents

// The blocklist's sheet over a number blocked from a contact, with the contact as the rule's
// source; the contacts open it by name ("contact-block").
Item {
    id: part
    signal blocked(bool isNew)
    // Fills the sheet for the number and opens it; false (nothing shown) for a blank number.
    function block(number: string): bool {
        if (!blocking.begin(number))
            return false
        sheet.open()
        return true
    }
    ContactBlockState { id: blocking }
    CallBlockSheet {
        id: sheet
        form: blocking.form
        onBlocked: (isNew) => part.blocked(isNew)
    }
}
