import QtQuick
import Tarn.Ai
import Tarn.Design
import Tarn.Registry

// Over every page: the summary of an ended call that its notice offered, made on this computer
// and shown in the result dialog (a failure of the model as a toast). Takes no input itself.
Item {
    id: layer
    objectName: "call-end-summary-layer"
    readonly property int rev: ShellServices.textRevision
    CallEndSummaryLayerState {
        id: st
        onToast: (key) => TarnItems.showToast(layer, ShellServices.text(key, layer.rev), {})
        onResult: (text, titleKey) => {
            resultDialog.active = true
            resultDialog.item.show(text, titleKey)
        }
    }
    Component.onCompleted: st.start()
    // The dialog, and the controls it is made of, load with the first summary rather than with
    // the layer on every start.
    Loader {
        id: resultDialog
        active: false
        source: "qrc:/Tarn/Ai/OnDeviceAiResultDialog.qml"
    }
}
