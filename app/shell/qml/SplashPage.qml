import QtQuick
import Tarn.Design

// Route "/": shown while the stored session is being checked (at the start, and on a switch of
// account until the other account's session is read).
Item {
    objectName: "splash-page"
    property var route
    TarnSpinner { anchors.centerIn: parent; Accessible.name: Texts.t("app.polish.loading") }
}
