import QtQuick
import Tarn.Ai
import Tarn.Contacts
import Tarn.Design

// The hub's notifications page: the status's and the call assistant's do-not-disturb mirrors,
// each in its own section. Each section stays empty where the desktop reports no
// do-not-disturb mode, or (the assistant's) where the policy grants no personal assistant.
SimplePage {
    id: page
    objectName: "notifications-page"
    property var route
    title: Texts.t("app.me.notifications_title")

    Column {
        width: parent.width
        spacing: 16
        DeviceDndSection { width: parent.width }
        AssistantDndSection { width: parent.width }
    }
}
