pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Platform
import Tarn.Shell

// Shows the action sheet that Shell.sheets has open (none most of the time) above the app: a
// scrim and, from the bottom, the optional title and message and one row per entry. A row
// chooses its entry; Esc or a tap on the scrim dismisses the sheet. It takes the keyboard when
// it opens (the first row), and Up/Down move along the rows.
FocusScope {
    id: host
    objectName: "adaptive-sheet-host"
    readonly property var sheets: Shell.sheets
    readonly property bool shown: host.sheets.open
    // Only opening and closing slide the panel: a window resized while no sheet is open moves
    // nothing, so no hidden panel lies over the bottom of the page (and takes its clicks).
    property real openness: host.shown ? 1 : 0
    Behavior on openness { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    visible: host.shown || host.openness > 0
    focus: host.shown
    onShownChanged: if (host.shown) takeFocus.restart()
    // Once the rows of the new sheet exist: the keyboard goes to the first one.
    Timer {
        id: takeFocus
        interval: 0
        onTriggered: {
            host.forceActiveFocus()
            for (let i = 0; i < column.children.length; ++i) {
                const row = column.children[i]
                if (row.activeFocusOnTab && row.visible) {
                    row.forceActiveFocus(Qt.TabFocusReason)
                    return
                }
            }
        }
    }
    Keys.onEscapePressed: (e) => { e.accepted = true; host.sheets.dismiss() }

    Rectangle {
        objectName: "tarn-action-sheet-scrim"
        anchors.fill: parent
        color: "#66000000"
        opacity: host.shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        MouseArea { anchors.fill: parent; enabled: host.shown; onClicked: host.sheets.dismiss() }
    }
    // The open panel counts as a bottom bar, so a toast floats above its rows instead of
    // covering them (and taking their taps).
    BottomBarMember {
        visible: host.shown
        x: panel.x
        y: panel.y
        width: panel.width
        height: panel.height
    }
    Item {
        id: panel
        objectName: "tarn-action-sheet-panel"
        width: Math.min(host.width, 560)
        height: Math.min(host.height * 0.9, frame.implicitHeight)
        x: (host.width - width) / 2
        y: host.height - height * host.openness
        MouseArea { anchors.fill: parent }
        TarnSheetFrame {
            id: frame
            anchors.fill: parent
            glass: true
            contentHeight: column.implicitHeight
            Flickable {
                anchors.fill: parent
                contentHeight: column.implicitHeight
                clip: true
                Column {
                    id: column
                    objectName: "tarn-action-sheet"
                    width: parent.width
                    spacing: 4
                    Accessible.role: Accessible.List
                    Column {
                        width: parent.width
                        spacing: 4
                        bottomPadding: 8
                        visible: host.sheets.title !== "" || host.sheets.message !== ""
                        TarnLabel {
                            objectName: "tarn-action-sheet-title"
                            width: parent.width
                            visible: host.sheets.title !== ""
                            text: host.sheets.title
                            color: TarnTokens.textSecondary
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.Heading
                        }
                        TarnLabel {
                            objectName: "tarn-action-sheet-message"
                            width: parent.width
                            visible: host.sheets.message !== ""
                            text: host.sheets.message
                            textStyle: "body"
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                        }
                    }
                    Repeater {
                        model: host.sheets.items
                        delegate: TarnListTile {
                            id: row
                            required property var modelData
                            required property int index
                            objectName: row.modelData.key
                            width: column.width
                            title: row.modelData.label
                            titleStyle: "bodyLarge"
                            destructive: row.modelData.destructive
                            tappable: true
                            leading: row.modelData.icon ? rowIcon : null
                            onTapped: host.sheets.choose(row.index)
                            Component {
                                id: rowIcon
                                TarnIcon {
                                    code: row.modelData.icon
                                    color: row.modelData.destructive ? TarnTokens.dangerText : TarnTokens.textPrimary
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
