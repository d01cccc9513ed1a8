import QtQuick
import Tarn.Auth
import Tarn.Design
import Tarn.Platform
import Tarn.Shell

// The root view's page builder: the ten layers around the router's current page, outermost
// first. The same for every route.
AppOverlayHost {
    id: chain
    property var router: null
    MandatoryUpdateGate { anchors.fill: parent
    AdminQuickActionsHost { anchors.fill: parent
    TapOriginRecorder { anchors.fill: parent
    TapToUnfocus { objectName: "root-tap-to-unfocus"; anchors.fill: parent
    TrayHost { anchors.fill: parent
    RootObserverScope { anchors.fill: parent
    CallHost { anchors.fill: parent
    InAppNoticeHost { anchors.fill: parent
    RootBodyHost { anchors.fill: parent
        RouterView {
            id: routerView
            objectName: "app-router-view"
            anchors.fill: parent
            router: chain.router
        }
        PageGrowTransition { view: routerView }
    } } } } } } } } }
    FeatureOverlays { anchors.fill: parent }
    // Above every page: the action sheet, then the step-up dialog of a protected action, below
    // the toasts.
    // No sheet opens before the window is up: its files are compiled after the first frame.
    Loader {
        objectName: "adaptive-sheet-slot"
        anchors.fill: parent
        active: Shell.windowShown
        source: "qrc:/Tarn/Shell/AdaptiveSheetHost.qml"
    }
    StepUpDialogHost { anchors.fill: parent; overlay: chain }
}
