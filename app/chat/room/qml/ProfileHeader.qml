pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design

// The body of a page about one person: the avatar at 96 px, the name ("?" when there is none),
// a subtitle, a grid of round actions ({icon, label, key, primary}; `actionTapped(key)`) spread
// evenly over up to four columns, the person's numbers (a list model, roles number, labelKey,
// numberKey, callKey; a tap or its call button calls `numberCalled(number)`), then any rows the
// page adds as `extra`.
Flickable {
    id: header
    property string name: ""
    property string nameKey: ""
    property string subtitle: ""
    property url image: ""
    property string presence: ""
    property var actions: []
    property var numbers: null
    // Call buttons on each number row.
    property bool perRowButtons: false
    default property alias extra: extraColumn.data
    signal actionTapped(string key)
    signal numberCalled(string number)

    contentHeight: body.implicitHeight + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    FontMetrics { id: wordMetrics; font: TarnText.labelSmall }
    // The widest word of all labels, laid out on one line in the small label style.
    readonly property real widestWord: {
        let widest = 0
        for (let i = 0; i < header.actions.length; ++i) {
            const words = String(header.actions[i].label).split(/\s+/)
            for (let j = 0; j < words.length; ++j) {
                widest = Math.max(widest, wordMetrics.advanceWidth(words[j]) + 2)
            }
        }
        return widest
    }
    readonly property int columns: ProfileGrid.columns(header.actions.length, body.width, TarnTheme.textScale, header.widestWord)

    Column {
        id: body
        y: 24
        width: Math.min(560, header.width - 32)
        x: (header.width - width) / 2
        TarnAvatar {
            objectName: "profile-avatar"
            anchors.horizontalCenter: parent.horizontalCenter
            size: 96
            name: header.name
            image: header.image
            presence: header.presence
        }
        Item { width: 1; height: 16 }
        TarnLabel {
            objectName: header.nameKey !== "" ? header.nameKey : "profile-name"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textStyle: "title"
            text: header.name !== "" ? header.name : "?"
        }
        Item { width: 1; height: 4; visible: header.subtitle !== "" }
        TarnLabel {
            objectName: "profile-subtitle"
            visible: header.subtitle !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: TarnTokens.textSecondary
            text: header.subtitle
        }
        Item { width: 1; height: 20; visible: header.actions.length > 0 }
        Grid {
            id: grid
            objectName: "profile-actions"
            visible: header.actions.length > 0
            columns: Math.max(1, header.columns)
            spacing: 8
            readonly property real cell: (body.width - (grid.columns - 1) * 8) / grid.columns
            Repeater {
                model: header.actions
                delegate: Item {
                    id: tile
                    required property var modelData
                    objectName: tile.modelData.key
                    width: grid.cell
                    height: tileColumn.implicitHeight + 8
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: tile.modelData.label
                    Accessible.onPressAction: header.actionTapped(tile.modelData.key)
                    Keys.onPressed: (event) => { if (TarnFocus.activates(event.key)) { event.accepted = true; header.actionTapped(tile.modelData.key) } }
                    Keys.onLeftPressed: TarnFocus.step(tile, grid, false)
                    Keys.onRightPressed: TarnFocus.step(tile, grid, true)
                    TapHandler { onTapped: header.actionTapped(tile.modelData.key) }
                    TarnFocusRing { radius: 12 }
                    Column {
                        id: tileColumn
                        y: 4
                        width: parent.width
                        spacing: 6
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: tile.modelData.primary ? 56 : 48
                            height: width
                            radius: width / 2
                            color: tile.modelData.primary ? TarnTokens.success : TarnTokens.fill
                            TarnIcon {
                                anchors.centerIn: parent
                                code: tile.modelData.icon
                                color: tile.modelData.primary ? TarnTokens.onAccent : TarnTokens.textPrimary
                            }
                        }
                        TarnLabel {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            textStyle: "labelSmall"
                            text: tile.modelData.label
                        }
                    }
                }
            }
        }
        Item { width: 1; height: 24; visible: numberRows.count > 0 }
        TarnSection {
            objectName: "profile-numbers"
            visible: numberRows.count > 0
            width: parent.width
            Repeater {
                id: numberRows
                model: header.numbers
                delegate: TarnListTile {
                    id: numberRow
                    required property string number
                    required property string labelKey
                    required property string numberKey
                    required property string callKey
                    objectName: numberRow.numberKey
                    width: parent ? parent.width : 0
                    title: numberRow.number
                    subtitle: Texts.t(numberRow.labelKey)
                    tappable: true
                    onTapped: header.numberCalled(numberRow.number)
                    trailing: header.perRowButtons ? callButton : null
                    Component {
                        id: callButton
                        TarnIconButton {
                            objectName: numberRow.callKey
                            icon: TarnIcons.phone
                            tooltip: numberRow.number
                            onClicked: header.numberCalled(numberRow.number)
                        }
                    }
                }
            }
        }
        Column {
            id: extraColumn
            width: parent.width
            topPadding: extraColumn.children.length > 0 ? 20 : 0
            spacing: 20
        }
    }
}
