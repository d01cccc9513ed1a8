pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Design

// A sheet of choices, one marked: arrows move, Return, Space or a tap chooses and closes, Esc or
// a tap outside closes. Rows: {rowKey (the row's objectName), labelKey (a text key) or label,
// marked, value}.
B.Popup {
    id: sheet
    property string title: ""
    property var choices: []
    signal chosen(var value)
    parent: T.Overlay.overlay
    width: parent ? parent.width : 440
    height: parent ? parent.height : 300
    modal: true
    focus: true
    padding: 0
    dim: false
    closePolicy: B.Popup.CloseOnEscape | B.Popup.CloseOnPressOutside
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    function choose(index) {
        if (index < 0 || index >= sheet.choices.length) return
        sheet.chosen(sheet.choices[index].value)
        sheet.close()
    }
    onOpened: {
        let marked = 0
        for (let i = 0; i < sheet.choices.length; ++i) if (sheet.choices[i].marked) marked = i
        list.currentIndex = marked
        list.forceActiveFocus()
    }
    contentItem: Item {
        Rectangle {
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 420)
            height: Math.min(parent.height - 32, sheetColumn.implicitHeight + 24)
            radius: 16
            color: TarnTokens.surface
            Column {
                id: sheetColumn
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 8
                TarnLabel {
                    x: 8
                    width: parent.width - 16
                    textStyle: "title"
                    wrapMode: Text.Wrap
                    text: sheet.title
                    Accessible.role: Accessible.Heading
                    Accessible.name: sheet.title
                }
                ListView {
                    id: list
                    objectName: "choice-sheet-list"
                    width: parent.width
                    height: Math.min(contentHeight, Math.max(120, sheet.height - 120))
                    clip: true
                    keyNavigationEnabled: true
                    model: sheet.choices
                    Accessible.role: Accessible.List
                    Accessible.name: sheet.title
                    Keys.onReturnPressed: sheet.choose(list.currentIndex)
                    Keys.onEnterPressed: sheet.choose(list.currentIndex)
                    Keys.onSpacePressed: sheet.choose(list.currentIndex)
                    delegate: TarnListTile {
                        id: choice
                        required property var modelData
                        required property int index
                        objectName: choice.modelData.rowKey
                        width: ListView.view ? ListView.view.width : 0
                        tappable: true
                        title: choice.modelData.labelKey ? Texts.t(choice.modelData.labelKey) : choice.modelData.label
                        Accessible.name: choice.title
                        Accessible.role: Accessible.RadioButton
                        Accessible.checkable: true
                        Accessible.checked: choice.modelData.marked
                        Accessible.onPressAction: sheet.choose(choice.index)
                        trailing: choice.modelData.marked ? markComp : null
                        onTapped: sheet.choose(choice.index)
                        Component {
                            id: markComp
                            TarnIcon { code: TarnIcons.check; size: 20; color: TarnTokens.accent }
                        }
                    }
                }
            }
        }
    }
}
