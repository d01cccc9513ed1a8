import QtQuick

Item {
    property var route
    objectName: "home"
}
