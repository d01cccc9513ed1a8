pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Callscreen
import Tarn.Design

// A slim bar over the calls: a call of the user runs on another device; take it here.
Item {
    id: banner
    objectName: "handover-banner"
    visible: st.shown
    implicitHeight: st.shown ? part.height : 0
    Behavior on implicitHeight { NumberAnimation { duration: TarnTheme.reduceMotion ? 0 : 200 } }
    // The bar and its sheet are made when a call first shows here, then kept.
    property bool made: false
    readonly property bool shown: st.shown
    onShownChanged: if (banner.shown) banner.made = true

    HandoverBannerState { id: st }
    Component.onCompleted: {
        st.start()
        if (banner.shown)
            banner.made = true
    }

    TarnPartSlot {
        id: part
        width: parent.width
        fillsWidth: true
        active: banner.made
        sourceComponent: barPart
    }
    Component {
        id: barPart
        Item {
            height: frame.implicitHeight
            OtherDevicesSheet { id: othersSheet }
            Rectangle {
                id: frame
                width: parent.width
                implicitHeight: row.implicitHeight + 16
                radius: 12
                color: TarnTokens.accentSubtle
                Behavior on color { ColorAnimation { duration: TarnTheme.reduceMotion ? 0 : 200 } }
                Row {
                    id: row
                    x: 16; y: 8
                    width: parent.width - 32
                    spacing: 12
                    TarnIcon { code: TarnIcons.phone; size: 20; color: TarnTokens.accent; anchors.verticalCenter: parent.verticalCenter }
                    Column {
                        width: row.width - 32 - take.width - (others.visible ? others.width : othersNarrow.width) - 24
                        anchors.verticalCenter: parent.verticalCenter
                        TarnLabel { width: parent.width; text: st.title; textFormat: Text.PlainText; textStyle: "label" }
                        TarnLabel {
                            visible: st.subtitle !== ""
                            width: parent.width
                            text: st.subtitle
                            textFormat: Text.PlainText
                            textStyle: "caption"
                            color: TarnTokens.textSecondary
                            maximumLineCount: 2
                        }
                        TarnLabel {
                            objectName: "handover-error"
                            visible: st.error !== ""
                            width: parent.width
                            text: st.error
                            textStyle: "caption"
                            color: TarnTokens.dangerText
                        }
                    }
                    TarnButton {
                        id: others
                        objectName: "handover-others"
                        visible: banner.width >= 600
                        anchors.verticalCenter: parent.verticalCenter
                        size: "small"
                        variant: "secondary"
                        label: st.text("app.handover.others_open")
                        onClicked: othersSheet.open()
                    }
                    // Narrow: the same control as an icon, so that the call's lines keep their room.
                    TarnIconButton {
                        id: othersNarrow
                        objectName: "handover-others"
                        visible: !others.visible
                        anchors.verticalCenter: parent.verticalCenter
                        icon: TarnIcons.devices
                        tooltip: others.label
                        onClicked: othersSheet.open()
                    }
                    TarnButton {
                        id: take
                        objectName: "handover-take-here"
                        anchors.verticalCenter: parent.verticalCenter
                        size: "small"
                        label: st.text("app.handover.take_here")
                        onClicked: st.takeHere()
                    }
                }
            }
        }
    }
}
