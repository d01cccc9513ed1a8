import QtQuick

// A page that takes no route.
Item {
    objectName: "plain"
}
