import QtQuick
import Tarn.Shell

// Above the page and below the sheets: the views features lay over every page (the desk
// assistant's toast), each filling the window and placing itself. None shows before something
// happens, so they are made after the first frame, not in it (an asynchronous loader alone
// still compiles and builds its view before the window's first frame).
Item {
    id: layer
    objectName: "root-feature-overlays"
    Repeater {
        model: Shell.windowShown ? RootOverlays.urls : []
        delegate: Loader {
            required property string modelData
            anchors.fill: parent
            asynchronous: true
            source: modelData
        }
    }
}
