import QtQuick
import Tarn.Design

// The banner that slides in from the top for messages and missed calls while in front.
Item {
    id: banner
    objectName: "tarn-notice-slot"
    property string title: ""
    property string body: ""
    property Component leading: null
    // The avatar's name (initials and colour) when no other leading part is given.
    property string avatarName: ""
    // Which kind of notice this is ("chat:<room>", "calls:missed"), for updates in place.
    property string noticeKey: ""
    // Sends itself away after this many milliseconds; 0 stays until tapped or swiped.
    property int duration: 0
    property real topInset: 0
    property real leftInset: 0
    property real rightInset: 0
    property bool shown: true
    signal tapped()
    signal dismissedFinally()
    height: card.height + 8 + topInset
    property real entrance: 0
    Component.onCompleted: entrance = 1
    Behavior on entrance { NumberAnimation { duration: banner.shown ? 320 : 200; easing.type: Easing.Bezier; easing.bezierCurve: [0.2, 0, 0, 1, 1, 1] } }
    function dismiss() {
        if (!shown) return
        shown = false
        entrance = 0
        exitTimer.start()
    }
    Timer { id: exitTimer; interval: 200; onTriggered: banner.dismissedFinally() }
    Timer { id: stayTimer; interval: banner.duration; running: banner.duration > 0 && banner.shown; onTriggered: banner.dismiss() }
    // Shows another notice of the same kind in place: no new entrance, the stay starts again.
    function update(newTitle, newBody, newAvatarName) {
        if (!shown) return false
        title = newTitle
        body = newBody
        avatarName = newAvatarName
        if (duration > 0) stayTimer.restart()
        return true
    }

    Rectangle {
        id: card
        objectName: "tarn-notice"
        x: 12 + banner.leftInset + (banner.width - 24 - banner.leftInset - banner.rightInset - width) / 2
        y: 8 + banner.topInset - (TarnTheme.reduceMotion ? 0 : (1 - banner.entrance) * 1.2 * height)
        opacity: TarnTheme.reduceMotion ? banner.entrance : 1
        width: Math.min(520, banner.width - 24 - banner.leftInset - banner.rightInset)
        height: Math.max(56, row.implicitHeight + 24)
        radius: 16
        color: TarnTokens.surface
        border.width: 0.5
        border.color: TarnTokens.border
        Accessible.role: Accessible.Button
        Accessible.name: banner.title + ". " + banner.body
        Accessible.onPressAction: { banner.dismiss(); banner.tapped() }
        activeFocusOnTab: true
        // Space or Return opens it, Esc sends it away.
        Keys.onPressed: (e) => {
            if (TarnFocus.activates(e.key)) { banner.dismiss(); banner.tapped() }
            else if (e.key === Qt.Key_Escape) { banner.shown = false; banner.dismissedFinally() }
            else return
            e.accepted = true
        }
        TarnShadow { anchors.fill: parent; anchors.margins: -48; z: -1; radius: 16; shadows: [{ "colour": Qt.rgba(0, 0, 0, 0.141), "x": 0, "y": 12, "blur": 32 }] }
        Row {
            id: row
            x: 12; y: 12
            width: card.width - 24
            spacing: 12
            Loader { id: lead; active: banner.leading !== null; sourceComponent: banner.leading }
            TarnAvatar { id: avatar; objectName: "tarn-notice-avatar"; visible: !lead.active && banner.avatarName !== ""; name: banner.avatarName; size: 40 }
            Column {
                width: row.width - (lead.active ? lead.width + 12 : 0) - (avatar.visible ? avatar.width + 12 : 0)
                TarnLabel { objectName: "tarn-notice-title"; width: parent.width; text: banner.title; textStyle: "label"; maximumLineCount: 2; wrapMode: Text.Wrap; Accessible.ignored: true }
                TarnLabel { objectName: "tarn-notice-body"; visible: banner.body !== ""; width: parent.width; text: banner.body; textStyle: "body"; color: TarnTokens.textSecondary; Accessible.ignored: true }
            }
        }
        Rectangle {
            objectName: "tarn-notice-ink"
            anchors.fill: parent
            radius: 16
            color: inkArea.pressed ? TarnTokens.alpha(TarnTokens.textPrimary, 0.12)
                                   : (inkArea.containsMouse ? TarnTokens.alpha(TarnTokens.textPrimary, 0.06) : "transparent")
        }
        TarnFocusRing { radius: 16 }
        MouseArea { id: inkArea; anchors.fill: parent; hoverEnabled: true; onClicked: { banner.dismiss(); banner.tapped() } }
        DragHandler {
            objectName: "tarn-notice-dismiss"
            target: null
            yAxis.enabled: true
            xAxis.enabled: false
            onActiveChanged: if (!active && translation.y < -20) { banner.shown = false; banner.dismissedFinally() }
        }
    }
}
