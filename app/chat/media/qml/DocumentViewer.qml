import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Chat
import Tarn.Design

// A message's file opened over the window: a text document read in the app (selectable), or
// the line that says where another file was saved, or why it could not be fetched. Esc or
// Back closes it and it is destroyed.
Rectangle {
    id: page
    property string attachmentId: ""
    property string fileName: ""
    property string contentType: ""
    property real sizeBytes: 0
    // Saved into Downloads whatever its kind ("open with"), not read in the app.
    property bool elsewhere: false
    function close() { page.visible = false; page.destroy() }
    objectName: "convo-doc-viewer"
    anchors.fill: parent
    z: 900
    color: TarnTokens.background
    focus: true
    Timer { interval: 0; running: true; onTriggered: page.forceActiveFocus() }
    Keys.onShortcutOverride: (e) => e.accepted = e.key === Qt.Key_Escape
    Keys.onPressed: (e) => { if (e.key === Qt.Key_Escape) { page.close(); e.accepted = true } }
    MouseArea { anchors.fill: parent }
    DocumentViewState { id: st }
    Component.onCompleted: {
        if (page.elsewhere) st.openElsewhere(page.attachmentId, page.fileName, page.sizeBytes)
        else st.open(page.attachmentId, page.fileName, page.contentType, page.sizeBytes)
    }
    Component { id: menuMaker; DocumentMenu {} }

    Item {
        id: bar
        width: parent.width; height: 56
        TarnIconButton {
            objectName: "convo-doc-back"
            x: 8; anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.chevronLeft
            tooltip: Texts.t("app.shell.back")
            onClicked: page.close()
        }
        TarnLabel {
            anchors.centerIn: parent
            width: parent.width - 120
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideMiddle
            textStyle: "headline"
            text: page.fileName
        }
        // The text page's menu: no opening in the app again.
        TarnIconButton {
            objectName: "chat-doc-viewer-more"
            visible: st.state === "text"
            anchors.right: parent.right; anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.more
            tooltip: Texts.t("app.convo_doc.more")
            onClicked: {
                const m = menuMaker.createObject(page.parent, { attachmentId: page.attachmentId, hideOpen: true, host: page.parent, restoreFocus: page }) as DocumentMenu
                m.openWith.connect(() => st.openElsewhere(page.attachmentId, page.fileName, page.sizeBytes))
            }
        }
    }
    TarnSpinner {
        anchors.centerIn: parent
        visible: st.state === "loading"
    }
    B.ScrollView {
        visible: st.state === "text"
        x: 16; y: bar.height
        width: parent.width - 32
        height: parent.height - bar.height - 16
        TextEdit {
            objectName: "convo-doc-text"
            width: page.width - 32
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            color: TarnTokens.textPrimary
            selectionColor: TarnTokens.accentSubtle
            font.family: "monospace"
            text: st.text
        }
    }
    TarnLabel {
        objectName: "convo-doc-notice"
        anchors.centerIn: parent
        width: parent.width - 48
        visible: st.state === "saved" || st.state === "failed"
        maximumLineCount: 3
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: st.state === "failed" ? TarnTokens.dangerText : TarnTokens.textSecondary
        text: st.state === "saved" ? Texts.t("app.chat_media.saved") + "\n" + st.savedPath
            : st.state === "failed" ? Texts.t("app.chat_extras.download_failed") : ""
    }
}
