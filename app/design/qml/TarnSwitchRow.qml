pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Design

// A row with a switch; a tap anywhere reports the opposite value. `enabled: false` = no action.
TarnListTile {
    id: row
    property bool value: false
    property int icon: 0
    signal changed(bool value)
    titleMaxLines: 3
    tappable: enabled
    leading: icon !== 0 ? iconComp : null
    trailing: switchComp
    onTapped: row.changed(!row.value)
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: value
    Accessible.onToggleAction: if (row.enabled) row.changed(!row.value)
    Component { id: iconComp; TarnIcon { code: row.icon; size: 22; color: TarnTokens.textSecondary } }
    Component {
        id: switchComp
        Item {
            width: 44; height: 26
            Accessible.ignored: true
            Rectangle {
                objectName: "tarn-switch"
                anchors.fill: parent
                radius: 13
                opacity: row.enabled ? 1 : 0.5
                color: row.value ? TarnTokens.accent : TarnTokens.fillStrong
                Rectangle {
                    width: 22; height: 22; radius: 11
                    y: 2
                    x: row.value ? parent.width - 24 : 2
                    color: row.value ? TarnTokens.onAccent : TarnTokens.borderStrong
                    Behavior on x { NumberAnimation { duration: TarnTheme.reduceMotion ? 0 : 150 } }
                }
            }
        }
    }
}
