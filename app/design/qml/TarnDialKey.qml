import QtQuick
import Tarn.Design

// A dial-pad key: the digit over its letters, scaled into the box whose diagonal is the
// inner diameter.
Item {
    id: key
    objectName: "tarn-dial-key"
    property string label: "1"
    property string letters: ""
    property real diameter: 76
    property bool hasLongPress: false
    readonly property bool pressed: area.pressed
    readonly property dialKeyLook look: TarnRules.dialKey(TarnTheme.state, diameter, area.pressed)
    signal tapped()
    signal longPressed()

    width: diameter
    height: diameter
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: key.tapped()
    activeFocusOnTab: enabled
    Keys.onPressed: (e) => {
        if (TarnFocus.activates(e.key)) {
            e.accepted = true
            key.tapped()
        }
    }

    Loader {
        active: key.look.onGlass
        anchors.fill: parent
        sourceComponent: TarnGlassSurface {
            objectName: "dial-key-glass"
            radius: width / 2
            shadow: false
            edge: "all"
            allowNative: false
        }
    }
    Rectangle {
        objectName: "tarn-dial-key-circle"
        anchors.fill: parent
        radius: width / 2
        color: key.look.background
        border.width: 1
        border.color: key.look.border
        Behavior on color { ColorAnimation { duration: TarnTheme.reduceMotion ? 0 : 200 } }
    }
    TarnFocusRing { offset: 2; radius: width / 2 }
    Item {
        id: box
        objectName: "tarn-dial-key-box"
        anchors.centerIn: parent
        width: key.look.boxWidth
        height: key.look.boxHeight
        Column {
            id: column
            anchors.centerIn: parent
            scale: Math.min(box.width / Math.max(1, implicitWidth), box.height / Math.max(1, implicitHeight))
            TarnLabel {
                anchors.horizontalCenter: parent.horizontalCenter
                text: key.label
                textStyle: "dialNumber"
                maxScale: 1.4
                horizontalAlignment: Text.AlignHCenter
                color: TarnTokens.textPrimary
            }
            TarnLabel {
                anchors.horizontalCenter: parent.horizontalCenter
                text: key.letters !== "" ? key.letters : " "
                textStyle: "overline"
                maxScale: 1.4
                letterSpacingOverride: 1.6
                horizontalAlignment: Text.AlignHCenter
                color: TarnTokens.textTertiary
                elide: Text.ElideNone
            }
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: key.tapped()
        onPressAndHold: if (key.hasLongPress) key.longPressed()
    }
}
