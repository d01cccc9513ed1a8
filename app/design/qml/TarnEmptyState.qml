import QtQuick
import Tarn.Design

// The centred icon, title, message and action shown when a list or page has nothing to show.
Item {
    id: empty
    property int icon: TarnIcons.inbox
    property string title: ""
    property string message: ""
    property string titleKey: ""
    property Component action: null
    // Bottom inset of a floating tab bar (FloatingBarInset).
    property real bottomInset: 0
    // Inside a list there is no bounded height: only the content's height.
    property bool bounded: true
    implicitWidth: 360
    implicitHeight: column.implicitHeight + 48 + bottomInset
    Flickable {
        anchors.fill: parent
        anchors.bottomMargin: empty.bottomInset
        interactive: empty.bounded && contentHeight > height
        contentHeight: Math.max(height, column.implicitHeight + 48)
        clip: true
        Column {
            id: column
            width: Math.min(320, empty.width - 48)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (parent.height - implicitHeight) / 2)
            Rectangle {
                width: 56; height: 56; radius: 28
                color: TarnTokens.fill
                anchors.horizontalCenter: parent.horizontalCenter
                TarnIcon { anchors.centerIn: parent; code: empty.icon; size: 24; color: TarnTokens.textTertiary }
            }
            Item { width: 1; height: 16 }
            TarnLabel {
                objectName: empty.titleKey
                width: parent.width
                text: empty.title
                textStyle: "headline"
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 4
                color: TarnTokens.textPrimary
            }
            Item { width: 1; height: 4; visible: empty.message !== "" }
            TarnLabel {
                visible: empty.message !== ""
                width: parent.width
                text: empty.message
                textStyle: "body"
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 6
                color: TarnTokens.textSecondary
            }
            Item { width: 1; height: 20; visible: empty.action !== null }
            TarnPartSlot {
                active: empty.action !== null
                sourceComponent: empty.action
                anchors.horizontalCenter: parent.horizontalCenter
            }
        }
    }
}
