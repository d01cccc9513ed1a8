import QtQuick

// The marker a page header places around its action row; controls inside look it up.
Item {
    objectName: "tarn-toolbar-scope"
    readonly property bool tarnToolbarScope: true
}
