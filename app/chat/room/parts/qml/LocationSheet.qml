pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Chat
import Tarn.Design

// The place to send: latitude, longitude and an optional name, the coordinates read back, or
// where the computer is, or a point picked on the map; or the position shared live for a
// while (where the server allows it). Send posts it to the room, Cancel or Escape close the
// sheet with nothing sent. The keyboard starts on the latitude.
B.Popup {
    id: popup
    objectName: "chat-location-popup"
    property LocationSheetState sheet: null
    parent: T.Overlay.overlay
    width: parent ? parent.width : 440
    height: parent ? parent.height : 600
    modal: true
    focus: true
    padding: 0
    dim: false
    closePolicy: B.Popup.CloseOnEscape
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    onAboutToShow: if (popup.sheet) popup.sheet.reset()
    Connections {
        target: popup.sheet
        function onDone() { popup.close() }
        function onToast(key: string) {
            TarnItems.showToast(popup.parent, Texts.t(key), {})
        }
        // The picker takes the whole window; the sheet steps aside for it.
        function onPickerWanted(lat: real, lon: real, zoom: int) {
            const host = popup.parent.Window.window ? popup.parent.Window.window.contentItem : popup.parent
            popup.close()
            const made = pickerMaker.createObject(host, { lat: lat, lon: lon, zoom: zoom }) as LocationPicker
            made.picked.connect((plat, plon) => popup.sheet.sendPicked(plat, plon))
            // Back from the picker comes back to the sheet.
            made.cancelled.connect(() => popup.open())
        }
    }
    Component { id: pickerMaker; LocationPicker {} }
    TarnDialog {
        objectName: "chat-location-sheet"
        anchors.fill: parent
        title: Texts.t("app.chat_x.location_title")
        content: Component {
            Column {
                id: form
                width: parent ? parent.width : 400
                spacing: 8
                TarnTextField {
                    id: latField
                    width: form.width
                    inputKey: "chat-location-lat"
                    label: Texts.t("app.chatloc.latitude")
                    text: popup.sheet ? popup.sheet.lat : ""
                    onEdited: (text) => popup.sheet.lat = text
                    onSubmitted: popup.sheet.send()
                    Component.onCompleted: latField.input.forceActiveFocus()
                }
                TarnTextField {
                    width: form.width
                    inputKey: "chat-location-lon"
                    label: Texts.t("app.chatloc.longitude")
                    text: popup.sheet ? popup.sheet.lon : ""
                    onEdited: (text) => popup.sheet.lon = text
                    onSubmitted: popup.sheet.send()
                }
                TarnTextField {
                    width: form.width
                    inputKey: "chat-location-label"
                    label: Texts.t("app.chatloc.label")
                    maxLength: 200
                    text: popup.sheet ? popup.sheet.label : ""
                    onEdited: (text) => popup.sheet.label = text
                    onSubmitted: popup.sheet.send()
                }
                TarnLabel {
                    objectName: "chat-location-coords"
                    visible: text !== ""
                    textStyle: "caption"
                    color: TarnTokens.textSecondary
                    text: popup.sheet ? popup.sheet.coordinates : ""
                }
                TarnButton {
                    objectName: "chat-location-pick"
                    variant: "secondary"
                    label: Texts.t("app.chat_x.location_pick")
                    enabled: popup.sheet !== null && !popup.sheet.busy
                    onClicked: popup.sheet.pickOnMap()
                }
                LiveShareChoices {
                    width: form.width
                    visible: popup.sheet !== null && popup.sheet.liveOffered
                    enabled: popup.sheet !== null && !popup.sheet.busy
                    onPicked: (seconds) => popup.sheet.startLiveShare(seconds)
                }
                TarnLabel {
                    objectName: "chat-location-finding"
                    visible: popup.sheet !== null && popup.sheet.busy
                    textStyle: "caption"
                    color: TarnTokens.textSecondary
                    text: Texts.t("app.chat_x.location_finding")
                }
                TarnLabel {
                    objectName: "chat-location-problem"
                    visible: popup.sheet !== null && popup.sheet.errorKey !== ""
                    width: form.width
                    wrapMode: Text.Wrap
                    color: TarnTokens.dangerText
                    text: popup.sheet ? Texts.t(popup.sheet.errorKey) : ""
                }
            }
        }
        actions: [
            TarnButton {
                objectName: "chat-location-cancel"
                variant: "ghost"
                label: Texts.t("app.chat.cancel")
                onClicked: popup.close()
            },
            TarnButton {
                objectName: "chat-location-send-mine"
                variant: "secondary"
                label: Texts.t("app.chatloc.send_mine")
                enabled: popup.sheet !== null && !popup.sheet.busy
                onClicked: popup.sheet.sendCurrentPosition()
            },
            TarnButton {
                objectName: "chat-location-send"
                label: Texts.t("app.chatloc.send")
                loading: popup.sheet !== null && popup.sheet.busy
                enabled: popup.sheet !== null && !popup.sheet.busy
                onClicked: popup.sheet.send()
            }
        ]
    }
}
