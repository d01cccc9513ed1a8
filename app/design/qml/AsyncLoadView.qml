pragma ComponentBehavior: Bound
import QtQuick

// A view over an AsyncLoadState: the loading form, the error form with a retry, or the data
// form (`dataView`, which reads `loadState.value`). Started when shown, ended when it leaves.
Item {
    id: view
    objectName: "async-load-view"
    property var loadState: null
    property Component dataView: null
    property string errorMessage: ""
    property string retryLabel: ""
    readonly property string form: view.loadState ? view.loadState.form : "loading"
    implicitWidth: loader.item ? loader.item.implicitWidth : 0
    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    Component.onCompleted: if (view.loadState) view.loadState.start()
    Component.onDestruction: if (view.loadState) view.loadState.end()

    Component {
        id: loadingForm
        Item {
            objectName: "async-load-loading"
            implicitWidth: 48
            implicitHeight: 48
            TarnSpinner { anchors.centerIn: parent; size: 24 }
        }
    }
    Component {
        id: errorForm
        TarnErrorPanel {
            objectName: "async-load-error"
            message: view.errorMessage
            retryLabel: view.retryLabel
            canRetry: view.retryLabel !== ""
            panelKey: "async-load-error-panel"
            retryKey: "async-load-retry"
            onRetry: view.loadState.retry()
        }
    }
    TarnPartSlot {
        id: loader
        anchors.fill: parent
        fillsWidth: true
        fillsHeight: true
        sourceComponent: view.form === "data" ? view.dataView : view.form === "error" ? errorForm : loadingForm
    }
}
