import QtQuick
import Tarn.Design

// Route "/": shown while the stored session is being checked.
Item {
    objectName: "splash-page"
    property var route
    TarnSpinner { anchors.centerIn: parent }
}
