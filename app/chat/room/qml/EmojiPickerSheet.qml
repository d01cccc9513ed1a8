pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Chat
import Tarn.Design

// The emoji picker: the recent section and the catalogue's groups under a tab bar that jumps
// to a group, or the hits of a keyword search. A pick closes the sheet with the emoji.
// Keyboard: the search has the focus; Down enters the grid, whose arrows move the cursor;
// Return picks (in the search: its first hit); Esc closes.
B.Popup {
    id: popup
    // The item to give the focus back to.
    property Item restoreFocus: null
    signal picked(string emoji)
    modal: true
    focus: true
    width: Math.min(560, (parent ? parent.width : 560) - 32)
    height: Math.max(320, (parent ? parent.height : 600) * 0.7)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 16 : 0
    padding: 12
    onAboutToShow: {
        search.text = ""
        picker.query = ""
        picker.open()
    }
    onOpened: search.forceActiveFocus()
    onClosed: if (popup.restoreFocus) popup.restoreFocus.forceActiveFocus()
    background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.color: TarnTokens.border }

    EmojiPickerState {
        id: picker
        bodyWidth: body.width
        onPicked: (emoji) => { popup.close(); popup.picked(emoji) }
    }
    NumberAnimation {
        id: jump
        target: body
        property: "contentY"
        duration: TarnTheme.reduceMotion ? 0 : 250
        easing.type: Easing.Bezier
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }
    function jumpTo(section) {
        const line = picker.headerLine(section)
        if (line < 0) return
        const from = body.contentY
        body.positionViewAtIndex(line, ListView.Beginning)
        const to = body.contentY
        body.contentY = from
        jump.from = from
        jump.to = to
        jump.restart()
    }

    Column {
        id: column
        objectName: "chat-emoji-picker"
        anchors.fill: parent
        spacing: 8
        TarnLabel { textStyle: "headline"; text: Texts.t("app.chat_collab.all_emoji") }
        Item {
            width: parent.width
            height: 40
            B.TextField {
                id: search
                objectName: "chat-emoji-search"
                width: parent.width - clear.width - 4
                height: parent.height
                placeholderText: Texts.t("app.chat_collab.emoji_search")
                color: TarnTokens.textPrimary
                placeholderTextColor: TarnTokens.textTertiary
                Accessible.name: Texts.t("app.chat_collab.emoji_search")
                background: Rectangle { radius: 18; color: TarnTokens.fill; border.color: search.activeFocus ? TarnTokens.focusRing : TarnTokens.border }
                leftPadding: 14; rightPadding: 14
                onTextChanged: picker.query = search.text
                Keys.onDownPressed: { picker.cursorHome(); body.forceActiveFocus() }
                Keys.onReturnPressed: if (picker.firstHit() !== "") picker.pick(picker.firstHit())
                Keys.onEnterPressed: if (picker.firstHit() !== "") picker.pick(picker.firstHit())
            }
            TarnIconButton {
                id: clear
                objectName: "chat-emoji-clear"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: search.text !== ""
                icon: TarnIcons.close
                tooltip: Texts.t("app.chat_collab.emoji_clear")
                onClicked: { search.text = ""; search.forceActiveFocus() }
            }
        }
        Row {
            id: tabBar
            objectName: "chat-emoji-tabs"
            visible: !picker.searching
            height: visible ? 44 : 0
            spacing: 0
            Repeater {
                model: picker.tabs
                delegate: TarnIconButton {
                    required property var modelData
                    objectName: "chat-emoji-tab-" + modelData.section
                    width: Math.min(44, column.width / Math.max(1, picker.tabs.length))
                    glyph: modelData.icon
                    tooltip: Texts.t(modelData.tooltipKey)
                    onClicked: popup.jumpTo(modelData.section)
                }
            }
        }
        TarnLabel {
            objectName: "chat-emoji-none"
            visible: picker.nothingFound
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            color: TarnTokens.textSecondary
            text: Texts.t("app.chat_collab.emoji_none")
        }
        ListView {
            id: body
            objectName: picker.searching ? "chat-emoji-hits" : "chat-emoji-body"
            width: parent.width
            height: column.height - y
            clip: true
            model: picker.lines
            activeFocusOnTab: true
            boundsBehavior: Flickable.StopAtBounds
            Accessible.role: Accessible.Table
            Accessible.name: Texts.t("app.chat_collab.all_emoji")
            onActiveFocusChanged: if (activeFocus && picker.cursorLine < 0) picker.cursorHome()
            Keys.onLeftPressed: picker.moveCursor(-1, 0)
            Keys.onRightPressed: picker.moveCursor(1, 0)
            Keys.onUpPressed: {
                const before = picker.cursorLine
                picker.moveCursor(0, -1)
                if (picker.cursorLine === before) search.forceActiveFocus()
            }
            Keys.onDownPressed: picker.moveCursor(0, 1)
            Keys.onReturnPressed: picker.pick(picker.cursorEmoji())
            Keys.onEnterPressed: picker.pick(picker.cursorEmoji())
            Keys.onSpacePressed: picker.pick(picker.cursorEmoji())
            Connections {
                target: picker
                function onCursorChanged() { if (picker.cursorLine >= 0) body.positionViewAtIndex(picker.cursorLine, ListView.Contain) }
            }
            delegate: Item {
                id: line
                required property int index
                required property bool header
                required property string titleKey
                required property string cellPrefix
                required property var emoji
                width: body.width
                height: line.header ? 36 : 48
                TarnLabel {
                    visible: line.header
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textStyle: "caption"
                    color: TarnTokens.textSecondary
                    text: line.header ? Texts.t(line.titleKey) : ""
                }
                Row {
                    visible: !line.header
                    Repeater {
                        model: line.header ? [] : line.emoji
                        delegate: Rectangle {
                            id: cell
                            required property string modelData
                            required property int index
                            readonly property bool current: body.activeFocus && picker.cursorLine === line.index
                                                            && picker.cursorColumn === cell.index
                            objectName: line.cellPrefix + cell.modelData
                            width: body.width / picker.columns
                            height: 48
                            radius: 10
                            color: cell.current ? TarnTokens.accentSubtle : area.containsMouse ? TarnTokens.fill : "transparent"
                            border.color: cell.current ? TarnTokens.focusRing : "transparent"
                            Accessible.role: Accessible.Button
                            Accessible.name: cell.modelData
                            Accessible.onPressAction: picker.pick(cell.modelData)
                            Text {
                                anchors.centerIn: parent
                                text: cell.modelData
                                textFormat: Text.PlainText
                                font.family: "Noto Color Emoji"
                                font.pixelSize: 26
                            }
                            MouseArea {
                                id: area
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: picker.pick(cell.modelData)
                            }
                        }
                    }
                }
            }
        }
    }
}
