import QtQuick
import Tarn.Design

// Outermost layer of the root chain: the app's content with the toast and notice overlay above it.
RootOverlayHost {
    objectName: "root-app-overlay-host"
}
