import QtQuick
import Tarn.Design

// A centred notice card in an encrypted room's messages: the room is end-to-end encrypted, or a
// member's security key changed (warning). It reacts to taps, and is a Tab stop that Return or
// Space activates, only when `tappable`.
Item {
    id: notice
    property string text: ""
    property bool warning: false
    property bool tappable: false
    signal tapped()
    activeFocusOnTab: notice.tappable
    Keys.onPressed: (e) => { if (notice.tappable && TarnFocus.activates(e.key)) { e.accepted = true; notice.tapped() } }
    Accessible.onPressAction: if (notice.tappable) notice.tapped()
    implicitHeight: box.height + 16
    implicitWidth: 420
    Rectangle {
        id: box
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        width: Math.min(420, notice.width - 32)
        height: row.implicitHeight + 24
        radius: 16
        color: TarnTokens.fill
        Row {
            id: row
            x: 12; y: 12
            width: parent.width - 24
            spacing: 8
            TarnIcon {
                id: icon
                size: 18
                code: notice.warning ? TarnIcons.warning : TarnIcons.information
                color: notice.warning ? TarnTokens.warningText : TarnTokens.textSecondary
            }
            TarnLabel {
                width: row.width - icon.width - row.spacing
                textStyle: "caption"
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: notice.warning ? TarnTokens.warningText : TarnTokens.textSecondary
                text: notice.text
            }
        }
        TapHandler { enabled: notice.tappable; onTapped: notice.tapped() }
        TarnFocusRing { target: notice; radius: 16 }
        Accessible.role: notice.tappable ? Accessible.Button : Accessible.StaticText
        Accessible.name: notice.text
    }
}
