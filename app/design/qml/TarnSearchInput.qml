pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// The pill-shaped search field of list headers, with a clear button while it holds text.
Rectangle {
    id: search
    property string hint: ""
    property string clearTooltip: "Clear"
    property string fieldKey: ""
    property alias text: input.text
    signal changed(string text)
    width: 360
    implicitHeight: Math.max(40, input.implicitHeight + 8)
    height: implicitHeight
    radius: height / 2
    color: TarnTokens.fill
    TarnIcon { id: glass; x: 12; anchors.verticalCenter: parent.verticalCenter; code: TarnIcons.search; size: 18; color: TarnTokens.textTertiary }
    TextInput {
        id: input
        objectName: search.fieldKey !== "" ? search.fieldKey : "tarn-search-input"
        anchors.left: glass.right
        anchors.leftMargin: 8
        anchors.right: clear.visible ? clear.left : parent.right
        anchors.rightMargin: clear.visible ? 0 : 12
        anchors.verticalCenter: parent.verticalCenter
        font: TarnText.body
        color: TarnTokens.textPrimary
        selectionColor: TarnTokens.fillStrong
        cursorDelegate: Rectangle { width: 2; color: TarnTokens.accent; visible: input.cursorVisible }
        clip: true
        activeFocusOnTab: true
        Accessible.role: Accessible.EditableText
        Accessible.name: search.hint
        Accessible.searchEdit: true
        onTextEdited: search.changed(text)
        TarnLabel {
            visible: input.text === ""
            anchors.fill: parent
            text: search.hint
            textStyle: "body"
            color: TarnTokens.textTertiary
        }
    }
    TarnFocusRing { target: input; radius: height / 2 }
    TarnIconButton {
        id: clear
        objectName: "tarn-search-clear"
        visible: input.text !== ""
        // Compact; centred on the pill, so showing it does not change the pill's height.
        compact: true
        iconSize: 18
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        icon: TarnIcons.close
        hasColour: true
        colour: TarnTokens.textTertiary
        tooltip: search.clearTooltip
        onClicked: { input.text = ""; search.changed("") }
    }
}
