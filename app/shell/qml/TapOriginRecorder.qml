import QtQuick
import Tarn.Design

// Records where and when the last pointer press was, for the page transition's origin.
PointerDownTracker {
    objectName: "root-tap-origin-recorder"
}
