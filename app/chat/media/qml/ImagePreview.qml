import QtQuick
import Tarn.Design

// A small rounded preview of a picture held as bytes (a data address); a tap, Return or Space
// opens it enlarged over the window. Takes no space without a picture or when it cannot be
// decoded.
Item {
    id: preview
    property string source: ""
    property string closeLabel: ""
    property string accessibleName: ""
    readonly property bool ready: picture.status === Image.Ready && picture.implicitWidth > 0
    objectName: "chat-image-preview"
    visible: preview.source !== "" && preview.ready
    implicitWidth: visible ? Math.max(48, Math.min(240, picture.implicitWidth)) : 0
    implicitHeight: visible ? Math.max(48, Math.min(200, picture.implicitHeight)) : 0
    width: implicitWidth
    height: implicitHeight
    activeFocusOnTab: visible
    Accessible.role: Accessible.Button
    Accessible.name: preview.accessibleName
    Accessible.onPressAction: preview.enlarge()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            preview.enlarge()
            event.accepted = true
        }
    }

    function enlarge() {
        if (!preview.visible) return
        const host = preview.Window.window ? preview.Window.window.contentItem : preview
        enlarged.createObject(host, { source: preview.source, closeLabel: preview.closeLabel, giveBackTo: preview })
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        clip: true
        color: "transparent"
        Image {
            id: picture
            objectName: "chat-image-picture"
            anchors.fill: parent
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            // Decoded no larger than the preview shows it (a small file may hold a huge picture).
            sourceSize.width: Math.ceil(240 * Screen.devicePixelRatio)
            sourceSize.height: Math.ceil(200 * Screen.devicePixelRatio)
            source: preview.source
        }
    }
    Item {
        objectName: "chat-image-tap"
        anchors.fill: parent
        TapHandler { onTapped: preview.enlarge() }
    }
    TarnFocusRing { radius: 8 }
    Component { id: enlarged; EnlargedImageDialog {} }
}
