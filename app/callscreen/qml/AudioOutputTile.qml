pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Callscreen
import Tarn.Design

// The Sounds page's audio output row: the kind of output in use and, with two outputs or more,
// a chevron that opens the audio output picker in a sheet from the bottom (Esc or a click
// beside it closes it); a choice switches the output and closes the sheet. With one output the
// row only names it and ignores taps.
TarnListTile {
    id: tile
    objectName: "settings-audio-output"
    width: parent ? parent.width : 360
    title: Texts.t("app.settings.audio.output")
    subtitle: st.subtitle
    chevron: st.tappable
    tappable: st.tappable
    leading: Component {
        TarnIcon { code: st.icon; size: 22; color: TarnTokens.textSecondary }
    }
    onTapped: if (st.tappable) sheet.open()

    AudioOutputPickerState {
        id: st
        objectName: "settings-audio-output-state"
        onChosen: sheet.close()
    }
    Component.onCompleted: st.open()

    B.Popup {
        id: sheet
        objectName: "settings-audio-output-sheet"
        parent: tile.Window.window ? tile.Window.window.contentItem : tile
        readonly property real room: sheet.parent ? sheet.parent.height : 600
        modal: true
        focus: true
        padding: 0
        width: Math.min(560, sheet.parent ? sheet.parent.width : 560)
        height: Math.min(sheet.room * 0.5625, frame.naturalHeight)
        x: ((sheet.parent ? sheet.parent.width : width) - width) / 2
        y: sheet.room - height
        background: Item {}
        onOpened: picker.focusSelected()
        onClosed: tile.forceActiveFocus(Qt.TabFocusReason)
        TarnSheetFrame {
            id: frame
            anchors.fill: parent
            glass: true
            title: tile.title
            contentHeight: picker.implicitHeight
            Flickable {
                anchors.fill: parent
                contentHeight: picker.implicitHeight
                clip: true
                AudioOutputPicker {
                    id: picker
                    rows: st.rows
                    name: tile.title
                    onChosen: (rowKey) => st.choose(rowKey)
                }
            }
        }
    }
}
