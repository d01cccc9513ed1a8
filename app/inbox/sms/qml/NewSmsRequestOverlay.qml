import QtQuick
import Tarn.Inbox

// Over every page: the new-text sheet for a number asked from outside the app (an sms: link),
// made when the first request comes.
Item {
    id: layer
    objectName: "sms-request-layer"
    NewSmsRequestState {
        id: requests
        onRequested: (recipient) => {
            sheet.active = true
            if (sheet.item) sheet.item.openFor(recipient, "", "", null)
        }
    }
    Component.onCompleted: requests.start()
    Loader {
        id: sheet
        active: false
        anchors.fill: parent
        source: "qrc:/Tarn/Inbox/NewSmsSheet.qml"
    }
}
