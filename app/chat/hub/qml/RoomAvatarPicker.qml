pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs

// The picture picker of the room details page. The page loads it only when the user asks for
// it, so the page works where the dialogs module is missing.
Item {
    id: picker
    signal picked(url file)
    function open() { dialog.open() }
    FileDialog {
        id: dialog
        objectName: "chat-avatar-dialog"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Pictures (*.png *.jpg *.jpeg *.webp)"]
        onAccepted: picker.picked(dialog.selectedFile)
    }
}
