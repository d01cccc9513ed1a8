import QtQuick
import QtQuick.Dialogs
import Tarn.Registry

// The file picker of the scan page, limited to pictures. The page loads it only when the user
// asks for it (it opens as it is loaded), so the page works (with its path field) even where the dialogs module is missing.
Item {
    id: picker
    property int rev: 0
    signal picked(url file)
    function open() { dialog.open() }
    Component.onCompleted: dialog.open()
    FileDialog {
        id: dialog
        objectName: "scan-file-dialog"
        title: ShellServices.text("app.onboarding.scan.choose", picker.rev)
        fileMode: FileDialog.OpenFile
        nameFilters: [ShellServices.text("app.onboarding.scan.pictures", picker.rev) + " (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"]
        onAccepted: picker.picked(dialog.selectedFile)
    }
}
