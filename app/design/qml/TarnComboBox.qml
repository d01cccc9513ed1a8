pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Design

// A pick-one list in the app's colours (the basic style draws it light in dark mode too).
B.ComboBox {
    id: box
    implicitHeight: 44
    font.pixelSize: 15
    palette.buttonText: TarnTokens.textPrimary
    palette.text: TarnTokens.textPrimary

    background: Rectangle {
        radius: 10
        color: box.enabled ? TarnTokens.surface : TarnTokens.fill
        border.color: box.visualFocus ? TarnTokens.focusRing : TarnTokens.border
        border.width: box.visualFocus ? 2 : 1
    }
    contentItem: Text {
        leftPadding: 12
        rightPadding: box.indicator.width + 8
        text: box.displayText
        // Choices are often names from the server: never markup.
        textFormat: Text.PlainText
        font: box.font
        color: box.enabled ? TarnTokens.textPrimary : TarnTokens.textDisabled
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }
    indicator: TarnIcon {
        x: box.width - width - 12
        y: (box.height - height) / 2
        code: TarnIcons.chevronDown
        size: 18
        color: TarnTokens.textSecondary
    }
    delegate: B.ItemDelegate {
        id: option
        required property int index
        required property var model
        required property var modelData
        width: ListView.view ? ListView.view.width : box.width
        highlighted: box.highlightedIndex === option.index
        // A list of records has textRole on the item; a list model has it as a role.
        text: box.textRole === "" ? option.modelData
              : option.modelData !== null && typeof option.modelData === "object" && option.modelData[box.textRole] !== undefined
                ? option.modelData[box.textRole]
              : option.model[box.textRole] !== undefined ? option.model[box.textRole] : option.modelData
        Accessible.name: option.text
        contentItem: Text {
            text: option.text
            textFormat: Text.PlainText
            font: box.font
            color: TarnTokens.textPrimary
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle { color: option.highlighted ? TarnTokens.fillStrong : "transparent" }
    }
    popup.background: Rectangle {
        radius: 10
        color: TarnTokens.surfaceElevated
        border.color: TarnTokens.border
    }
}
