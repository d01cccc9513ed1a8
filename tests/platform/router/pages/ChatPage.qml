import QtQuick

Item {
    property var route
    objectName: route ? "chat-" + route.params.id + (route.query.focus ? "@" + route.query.focus : "") : "chat"
}
