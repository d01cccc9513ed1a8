pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design

// A document's More menu over the window: open in the app (unless hidden), open with, and save
// to Google Drive while the account's Google link has Drive. A choice, a tap beside it or
// Escape closes it; it is destroyed once closed (after the Drive outcome's toast).
Rectangle {
    id: menu
    objectName: "convo-doc-menu"
    property string attachmentId: ""
    property bool hideOpen: false
    // An item inside the window's overlay host, which shows the toasts.
    property Item host: null
    // Has the keyboard again when the menu closes.
    property Item restoreFocus: null
    signal openInApp()
    signal openWith()
    function close() {
        menu.visible = false
        if (menu.restoreFocus) menu.restoreFocus.forceActiveFocus()
        if (!st.saving) menu.destroy()
    }
    function pick(entry: string) {
        if (entry === "drive") { st.saveToDrive(menu.attachmentId); menu.close(); return }
        menu.close()
        if (entry === "open") menu.openInApp()
        else if (entry === "with") menu.openWith()
    }
    anchors.fill: parent
    z: 950
    color: Qt.rgba(0, 0, 0, 0.4)
    focus: true
    Keys.onShortcutOverride: (e) => e.accepted = e.key === Qt.Key_Escape
    Keys.onPressed: (e) => { if (e.key === Qt.Key_Escape) { menu.close(); e.accepted = true } }
    MouseArea { anchors.fill: parent; onClicked: menu.close() }
    DocumentMenuState {
        id: st
        onToast: (key) => {
            TarnItems.showToast(menu.host, Texts.t(key), {})
            if (!menu.visible) menu.destroy()
        }
    }
    Component.onCompleted: st.load(menu.hideOpen)
    Rectangle {
        width: Math.min(360, menu.width - 32)
        height: entries.implicitHeight + 24
        anchors.centerIn: parent
        radius: 16
        color: TarnTokens.surfaceElevated
        border.color: TarnTokens.border
        MouseArea { anchors.fill: parent }
        Column {
            id: entries
            x: 12; y: 12
            width: parent.width - 24
            spacing: 8
            Repeater {
                model: st.entries
                delegate: TarnButton {
                    required property string modelData
                    required property int index
                    objectName: "convo-doc-action-" + modelData
                    width: entries.width
                    variant: "secondary"
                    label: Texts.t(modelData === "open" ? "app.convo_doc.open_in_app"
                                 : modelData === "with" ? "app.convo_doc.open_with" : "app.convo_doc.save_drive")
                    onClicked: menu.pick(modelData)
                    Component.onCompleted: if (index === 0) forceActiveFocus()
                }
            }
        }
    }
}
