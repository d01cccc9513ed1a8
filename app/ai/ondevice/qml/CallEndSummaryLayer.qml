import QtQuick
import Tarn.Ai
import Tarn.Design
import Tarn.Shell

// Over every page: the summary of an ended call that its notice offered, made on this computer
// and shown in the result dialog (a failure of the model as a toast). Takes no input itself.
Item {
    id: layer
    objectName: "call-end-summary-layer"
    readonly property int rev: Shell.textRevision
    CallEndSummaryLayerState {
        id: st
        onToast: (key) => TarnItems.showToast(layer, Shell.text(key, layer.rev), {})
        onResult: (text, titleKey) => resultDialog.show(text, titleKey)
    }
    Component.onCompleted: st.start()
    OnDeviceAiResultDialog { id: resultDialog }
}
