pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Ai
import Tarn.Design
import Tarn.Registry

// In a past call's detail: its summary made on this computer from the server's transcript.
// Takes no space while the device cannot summarise (this desktop build): the button and its
// result dialog are made only once the device offers it.
Item {
    id: part
    objectName: "call-detail-ondevice"
    property string callId: ""
    readonly property int rev: ShellServices.textRevision
    function t(key) { return ShellServices.text(key, part.rev) }
    implicitHeight: st.offered ? offer.height : 0
    height: implicitHeight
    visible: st.offered
    OnDeviceCallSummaryState {
        id: st
        callId: part.callId
        onToast: (key) => TarnItems.showToast(part, part.t(key), {})
        onResult: (text, titleKey) => { if (offer.item) offer.item.showResult(text, titleKey) }
    }
    Component.onCompleted: st.start()
    TarnPartSlot {
        id: offer
        active: st.offered
        sourceComponent: Component {
            Item {
                function showResult(text, titleKey) { resultDialog.show(text, titleKey) }
                implicitWidth: button.implicitWidth
                implicitHeight: button.implicitHeight
                width: implicitWidth
                height: implicitHeight
                OnDeviceAiResultDialog { id: resultDialog }
                TarnButton {
                    id: button
                    objectName: "call-detail-ondevice-summarise"
                    variant: "secondary"; size: "small"
                    label: part.t("app.ondevice_ai.summarise")
                    enabled: !st.busy
                    loading: st.busy
                    Accessible.name: label
                    onClicked: st.summarise()
                }
            }
        }
    }
}
