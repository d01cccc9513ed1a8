import QtQuick
import Tarn.Design
import Tarn.Shell

// A layer of the root chain: its content, and over all of it the mandatory-update screen while
// the server demands a newer version and no call is live.
Item {
    id: gate
    objectName: "root-mandatory-update-gate"
    default property alias content: holder.data
    Item { id: holder; anchors.fill: parent }
    Loader {
        anchors.fill: parent
        active: Shell.status.mandatoryUpdate
        sourceComponent: Rectangle {
            objectName: "mandatory-update-screen"
            color: TarnTokens.background
            // Nothing below may be reached while it shows.
            MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true }
            TarnEmptyState {
                anchors.fill: parent
                titleKey: "mandatory-update"
                icon: TarnIcons.warning
                title: Shell.texts.text("app.update.required_title", Shell.texts.textRevision)
                message: Shell.status.updateVersion !== ""
                         ? Shell.texts.text("app.update.required_message", Shell.texts.textRevision, { version: Shell.status.updateVersion })
                         : Shell.texts.text("app.update.required_message_any", Shell.texts.textRevision)
                action: Shell.status.updateUrl !== "" ? getButton : null
            }
            Component {
                id: getButton
                TarnButton {
                    objectName: "mandatory-update-get"
                    label: Shell.texts.text("app.update.required_get", Shell.texts.textRevision)
                    onClicked: Shell.status.openUpdateLink()
                }
            }
        }
    }
}
