import QtQuick
import Tarn

// A 36 x 36 tinted tile holding an icon, coloured by a status tone ("" = neutral).
Rectangle {
    property int icon: TarnIcons.information
    property string tone: ""
    width: 36; height: 36; radius: 12
    color: TarnTheme.revision >= 0 ? TarnTokens.statusBackground(tone) : undefined
    Accessible.ignored: true
    TarnIcon { anchors.centerIn: parent; code: parent.icon; size: 18; color: TarnTheme.revision >= 0 ? TarnTokens.statusForeground(parent.tone) : undefined }
}
