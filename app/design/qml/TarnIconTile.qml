import QtQuick
import Tarn.Design

// A 36 x 36 tinted tile holding an icon, coloured by a status tone ("" = neutral).
Rectangle {
    id: tile
    property int icon: TarnIcons.information
    property string tone: ""
    readonly property toneLook look: TarnRules.status(TarnTheme.state, tone)
    width: 36; height: 36; radius: 12
    color: look.background
    Accessible.ignored: true
    TarnIcon { anchors.centerIn: parent; code: tile.icon; size: 18; color: tile.look.foreground }
}
