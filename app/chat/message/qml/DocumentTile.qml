import QtQuick
import Tarn.Design
import Tarn.Registry

// A file of a message that is not played inline: its kind, name and "size · EXT" line on a
// card. A tap opens it (DocumentViewer, over the window); More or a long press open its
// menu (DocumentMenu).
Rectangle {
    id: doc
    // {name, kind, colour, meta, label {key, args}} of the bubble's map.
    property var view: ({})
    property string attachmentId: ""
    property real maxWidth: 300
    function open(elsewhere) {
        const host = doc.Window.window ? doc.Window.window.contentItem : doc
        viewer.createObject(host, { attachmentId: doc.attachmentId, fileName: doc.view.name || "",
                                    contentType: doc.view.contentType || "", sizeBytes: doc.view.sizeBytes || 0,
                                    elsewhere: elsewhere === true })
    }
    function openMenu() {
        const host = doc.Window.window ? doc.Window.window.contentItem : doc
        const m = menuMaker.createObject(host, { attachmentId: doc.attachmentId, host: doc, restoreFocus: moreButton }) as DocumentMenu
        m.openInApp.connect(() => doc.open(false))
        m.openWith.connect(() => doc.open(true))
    }
    Component { id: viewer; DocumentViewer {} }
    Component { id: menuMaker; DocumentMenu {} }
    readonly property int rev: ShellServices.textRevision
    readonly property string key: "chat-file-" + doc.attachmentId
    objectName: "convo-doc-" + doc.key
    implicitWidth: Math.max(Math.min(220, doc.maxWidth), Math.min(300, doc.maxWidth, row.implicitWidth + 20))
    implicitHeight: row.implicitHeight + 16
    radius: 12
    color: TarnTokens.fill
    Accessible.role: Accessible.Button
    Accessible.name: doc.view.label ? ShellServices.text(doc.view.label.key, doc.rev, doc.view.label.args) : ""
    Accessible.onPressAction: doc.open(false)

    Row {
        id: row
        x: 10; y: 8
        width: doc.width - 20
        spacing: 10
        Rectangle {
            id: kindBox
            objectName: "convo-doc-kind-" + doc.key
            width: 40; height: 40; radius: 8
            color: TarnTokens.surface
            border.color: doc.view.colour ? doc.view.colour : TarnTokens.border
            TarnLabel {
                anchors.centerIn: parent
                textStyle: "caption"
                weightOverride: 700
                color: doc.view.colour ? doc.view.colour : TarnTokens.textSecondary
                text: (doc.view.kind || "").toUpperCase().slice(0, 4)
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - kindBox.width - moreButton.width - row.spacing * 2
            TarnLabel {
                objectName: "convo-doc-name-" + doc.key
                width: parent.width
                elide: Text.ElideMiddle
                text: doc.view.name || ""
            }
            TarnLabel {
                objectName: "convo-doc-meta-" + doc.key
                width: parent.width
                elide: Text.ElideRight
                textStyle: "caption"
                color: TarnTokens.textSecondary
                text: doc.view.meta || ""
            }
        }
        TarnIconButton {
            id: moreButton
            objectName: "convo-doc-menu-" + doc.key
            anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.more
            tooltip: ShellServices.text("app.convo_doc.more", doc.rev, {})
            onClicked: doc.openMenu()
        }
    }
    TapHandler { onTapped: doc.open(false); onLongPressed: doc.openMenu() }
}
