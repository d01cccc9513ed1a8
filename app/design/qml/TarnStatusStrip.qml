import QtQuick
import Tarn.Design

// One line of the shell's status strip, coloured by severity (danger, warning, info).
Item {
    id: strip
    property string message: ""
    property string severity: "info"
    property bool tappable: false
    property string actionLabel: ""
    property string hint: ""
    // A long message wraps onto more lines instead of being cut at the strip's end.
    property bool wraps: false
    property int icon: 0
    signal tapped()
    readonly property toneLook look: TarnRules.statusStrip(TarnTheme.state, severity, icon)
    // The liquid strip floats with the shadow of a liquid glass surface.
    readonly property GlassLook liquidShadow: GlassLook { shadow: true; styleOverride: "liquid" }
    width: 480
    implicitHeight: Math.max(40, row.implicitHeight + 12) + (look.liquid ? 8 : 0)
    height: implicitHeight
    Accessible.role: tappable ? Accessible.Button : Accessible.StaticText
    Accessible.name: message
    Accessible.description: hint
    Accessible.onPressAction: if (tappable) strip.tapped()
    activeFocusOnTab: tappable
    Keys.onPressed: (e) => { if (strip.tappable && TarnFocus.activates(e.key)) { e.accepted = true; strip.tapped() } }

    TarnShadow {
        visible: strip.look.liquid
        anchors.fill: body
        anchors.margins: -48
        radius: 20
        shadows: strip.liquidShadow.shadows
    }
    Rectangle {
        id: body
        objectName: strip.look.liquid ? "tarn-status-strip-liquid" : "tarn-status-strip"
        x: strip.look.liquid ? 16 : 0
        y: strip.look.liquid ? 4 : 0
        width: strip.width - 2 * x
        height: strip.height - 2 * y
        radius: strip.look.liquid ? 20 : 0
        clip: strip.look.liquid
        color: area.pressed ? Qt.darker(strip.look.background, 1.05) : strip.look.background
        Row {
            id: row
            x: 16
            width: body.width - 32
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            TarnIcon { code: strip.look.icon; size: 16; color: strip.look.foreground; anchors.verticalCenter: parent.verticalCenter }
            TarnLabel {
                objectName: "tarn-status-strip-message"
                width: row.width - 24 - (action.visible ? action.implicitWidth + 8 : 0) - (chevron.visible ? 24 : 0)
                text: strip.message
                textStyle: "labelSmall"
                wrapMode: strip.wraps ? Text.Wrap : Text.NoWrap
                color: strip.look.foreground
                anchors.verticalCenter: parent.verticalCenter
            }
            TarnLabel {
                id: action
                visible: strip.actionLabel !== ""
                text: strip.actionLabel
                textStyle: "labelSmall"
                weightOverride: 700
                color: strip.look.foreground
                anchors.verticalCenter: parent.verticalCenter
            }
            TarnIcon {
                id: chevron
                objectName: "tarn-status-strip-chevron"
                visible: strip.actionLabel === "" && strip.tappable
                code: TarnIcons.chevronRight
                size: 16
                color: strip.look.foreground
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        TarnFocusRing { target: strip; offset: -2; radius: Math.max(0, parent.radius - 2) }
        GlassSheenPainter { visible: strip.look.liquid; anchors.fill: parent; radius: 20; dark: TarnTheme.dark }
        MouseArea { id: area; anchors.fill: parent; enabled: strip.tappable; onClicked: strip.tapped() }
    }
}
