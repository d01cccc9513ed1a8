import QtQuick

// The status area's twin of AsyncLoadView: the same forms over the same kind of state.
AsyncLoadView {
    objectName: "async-status-view"
}
