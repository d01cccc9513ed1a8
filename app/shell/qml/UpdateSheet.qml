pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Design
import Tarn.Shell

// The update card the strip's update item opens: what is offered, its notes, Later and Update.
// Update opens the offer's page through the link check; the sheet closes once nothing is offered.
B.Popup {
    id: popup
    objectName: "update-sheet"
    property var state: null
    parent: T.Overlay.overlay
    width: parent ? parent.width : 440
    height: parent ? parent.height : 300
    modal: true
    focus: true
    padding: 0
    dim: false
    closePolicy: B.Popup.CloseOnEscape
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    onOpened: laterButton.forceActiveFocus()
    Connections {
        target: popup.state
        function onItemChanged() { if (popup.state.updateLink === "" && popup.state.updateVersion === "" && popup.state.itemId !== "update") popup.close() }
    }
    contentItem: TarnDialog {
        objectName: "update-card"
        title: popup.state && popup.state.updateVersion !== ""
            ? Texts.t("app.appupdate.available", {version: popup.state.updateVersion})
            : Texts.t("app.appupdate.available_generic")
        content: Component {
            Column {
                spacing: 4
                visible: popup.state !== null && popup.state.updateNotes !== ""
                TarnLabel {
                    text: Texts.t("app.appupdate.whats_new")
                    textStyle: "labelSmall"
                    color: TarnTokens.textSecondary
                }
                Flickable {
                    objectName: "update-notes"
                    width: parent ? parent.width : 400
                    height: Math.min(120, notes.implicitHeight)
                    contentHeight: notes.implicitHeight
                    clip: true
                    TarnLabel {
                        id: notes
                        width: parent.width
                        text: popup.state ? popup.state.updateNotes : ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 100
                    }
                }
            }
        }
        actions: [
            TarnButton {
                id: laterButton
                objectName: "update-later"
                variant: "ghost"
                label: Texts.t("app.appupdate.later")
                // Not offered again for a while (the check remembers it).
                onClicked: {
                    Shell.status.snoozeUpdate()
                    popup.close()
                }
            },
            TarnButton {
                objectName: "update-now"
                label: Texts.t("app.appupdate.update")
                enabled: popup.state !== null && popup.state.updateLink !== ""
                onClicked: if (Shell.navigation.openExternalLink(popup.state.updateLink)) popup.close()
            }
        ]
    }
}
