import QtQuick
import Tarn.Shell

// Above the page and below the sheets: the views features lay over every page (the desk
// assistant's toast), each filling the window and placing itself.
Item {
    id: layer
    objectName: "root-feature-overlays"
    Repeater {
        model: RootOverlays.urls
        delegate: Loader {
            required property string modelData
            anchors.fill: parent
            source: modelData
        }
    }
}
