pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// The caption language sheet: the use-server switch where both sources are offered, the
// automatic entry where the server captions, then every supported language.
FocusScope {
    id: picker
    property var panelState: null
    anchors.fill: parent
    Keys.onEscapePressed: (e) => { e.accepted = true; panelState.language.closeSheet() }
    Component.onCompleted: forceActiveFocus()

    Rectangle {
        anchors.fill: parent
        color: "#66000000"
        MouseArea { anchors.fill: parent; onClicked: picker.panelState.language.closeSheet() }
    }
    Rectangle {
        objectName: "call-captions-language-sheet"
        width: Math.min(parent.width, 560)
        height: Math.min(parent.height * 0.9, flick.contentHeight + 32)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        radius: 20
        color: TarnTokens.surfaceElevated
        border.color: TarnTokens.border
        MouseArea { anchors.fill: parent }
        Flickable {
            id: flick
            anchors.fill: parent
            anchors.margins: 16
            contentHeight: column.implicitHeight
            clip: true
            Column {
                id: column
                width: flick.width
                spacing: 4
                TarnLabel {
                    width: parent.width
                    text: picker.panelState.text("app.captions.language_title")
                    textStyle: "title"
                    horizontalAlignment: Text.AlignHCenter
                    Accessible.role: Accessible.Heading
                }
                TarnSwitchRow {
                    objectName: "call-captions-use-server"
                    visible: picker.panelState.language.switchShown
                    width: parent.width
                    title: picker.panelState.text("app.captions.use_server")
                    subtitle: picker.panelState.text("app.captions.use_server_hint")
                    value: picker.panelState.language.useServer
                    onChanged: (v) => picker.panelState.language.setUseServer(v)
                }
                Repeater {
                    model: picker.panelState.language.rows
                    CallSheetRow {
                        required property var modelData
                        rowKey: modelData.key
                        objectName: modelData.key
                        label: modelData.title
                        detail: modelData.subtitle
                        selected: modelData.selected
                        check: modelData.selected
                        onChosen: picker.panelState.language.choose(modelData.tag)
                    }
                }
            }
        }
    }
}
