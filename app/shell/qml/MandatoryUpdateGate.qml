import QtQuick
import Tarn

// A stateless layer of the root chain: the update check (app update) lays the
// mandatory-update screen over its content when an offer is mandatory and no call is live.
Item {
    id: layer
    objectName: "root-mandatory-update-gate"
    default property alias content: holder.data
    Item { id: holder; anchors.fill: parent }
}
