import QtQuick
import Tarn.Design

// The text button. `enabled: false` stands for "no action"; a loading button keeps its colours
// and ignores taps.
Item {
    id: button
    property string label: ""
    property string variant: "primary"
    property string size: "regular"
    property int icon: 0
    property bool loading: false
    property bool expand: false
    // A destructive action among neutral ones: the neutral look with the label in the error
    // colour (the danger variant is for a question's one answer).
    property bool destructive: false
    readonly property color ink: button.destructive && button.look.enabled && (button.variant === "secondary" || button.variant === "ghost")
                                 ? TarnTokens.dangerText : button.look.foreground
    readonly property bool pressed: area.pressed
    readonly property buttonLook look: TarnRules.button(TarnTheme.state, variant, size, enabled, loading, area.pressed, area.containsMouse)
    signal clicked()

    // The size's height is a minimum: a label wrapped at large text makes the button taller.
    implicitHeight: Math.max(look.height, text.implicitHeight)
    implicitWidth: Math.max(look.height, text.implicitWidth + (icon ? 28 : 0) + 2 * look.inset)
    width: expand && parent ? parent.width : implicitWidth
    height: implicitHeight

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: if (look.enabled) button.clicked()
    // Reached by Tab; Space, Return and Enter press it.
    activeFocusOnTab: look.enabled
    Keys.onPressed: (e) => {
        if (TarnFocus.activates(e.key)) {
            e.accepted = true
            if (look.enabled) button.clicked()
        }
    }

    Rectangle {
        objectName: "tarn-button-background"
        anchors.fill: parent
        radius: Math.min(width, height) / 2
        color: button.look.background
        border.width: button.look.borderWidth
        border.color: button.look.border
    }
    Rectangle {
        objectName: "tarn-button-overlay"
        anchors.fill: parent
        radius: Math.min(width, height) / 2
        color: button.look.overlay
    }
    TarnFocusRing { objectName: "tarn-button-focus"; offset: 3; radius: Math.min(width, height) / 2 }
    // The spinner and the icon are made only when they show (an empty icon text would still lay
    // itself out); their bindings to the button are set once they are made.
    Loader {
        id: spinnerSlot
        readonly property var part: item
        active: button.loading
        anchors.centerIn: parent
        sourceComponent: TarnSpinner { objectName: "tarn-button-spinner"; size: 18 }
        onLoaded: spinnerSlot.part.colour = Qt.binding(() => button.ink)
    }
    Row {
        id: content
        visible: !button.loading
        anchors.centerIn: parent
        width: Math.min(text.implicitWidth + (button.icon ? 28 : 0), button.width - 2 * button.look.inset)
        spacing: button.icon ? 8 : 0
        Loader {
            id: iconSlot
            readonly property var part: item
            active: button.icon !== 0
            visible: active
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: TarnIcon { objectName: "tarn-button-icon"; size: 20 }
            onLoaded: {
                iconSlot.part.code = Qt.binding(() => button.icon)
                iconSlot.part.color = Qt.binding(() => button.ink)
            }
        }
        TarnLabel {
            id: text
            objectName: "tarn-button-label"
            text: button.label
            textStyle: button.look.labelStyle
            color: button.ink
            maximumLineCount: button.look.maxLines
            horizontalAlignment: button.look.centred ? Text.AlignHCenter : Text.AlignLeft
            width: Math.min(implicitWidth, button.width - 2 * button.look.inset - (button.icon ? 28 : 0))
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.look.enabled
        onClicked: button.clicked()
    }
}
