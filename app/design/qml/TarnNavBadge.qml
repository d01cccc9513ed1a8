import QtQuick
import Tarn.Design

// An icon with its corner count badge (navBadge): "99+" from 100 on in tabs, plain in the rail.
// A changed count pops the badge in (150 ms); with reduced motion it is shown at once.
Item {
    id: nav
    property int icon: TarnIcons.phone
    property real iconSize: 24
    property color colour: TarnTokens.textTertiary
    property int count: 0
    property string badgeKey: ""
    property bool shorten: true
    // 0 when a count has just changed, 1 once the badge has settled.
    property real pop: 1
    property bool ready_: false
    width: iconSize
    height: iconSize
    Component.onCompleted: nav.ready_ = true
    onCountChanged: {
        popIn.stop()
        if (!nav.ready_ || TarnTheme.reduceMotion) {
            nav.pop = 1
            return
        }
        nav.pop = 0
        popIn.start()
    }
    NumberAnimation { id: popIn; target: nav; property: "pop"; to: 1; duration: 150; easing.type: Easing.OutCubic }
    TarnIcon { code: nav.icon; size: nav.iconSize; color: nav.colour }
    Rectangle {
        objectName: nav.badgeKey !== "" ? nav.badgeKey : "tarn-nav-badge"
        visible: nav.count > 0
        readonly property string text: TarnRules.navBadgeText(nav.count, nav.shorten)
        x: nav.iconSize / 2 + 10 - width / 2
        y: -6
        width: Math.max(16, t.implicitWidth + 8)
        height: 16
        radius: 8
        scale: 0.5 + 0.5 * nav.pop
        color: TarnTokens.danger
        TarnLabel { id: t; anchors.centerIn: parent; text: parent.text; textStyle: "badgeNumber"; fontSize: 10; color: TarnTokens.onDanger; lineHeightFactor: 1.0 }
    }
}
