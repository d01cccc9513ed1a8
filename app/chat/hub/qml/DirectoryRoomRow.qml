pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// One listed room of the directory: icon, title, subtitle and its one action button.
Item {
    id: row
    required property string rowKey
    required property string roomId
    required property string title
    required property string titleKey
    required property var subtitle
    required property bool announcement
    required property string actionLabelKey
    required property string actionVariant
    required property string actionKey
    required property bool busy
    property string subtitleText: ""
    property bool current: false
    signal acted()
    objectName: rowKey
    implicitHeight: Math.max(64, texts.implicitHeight + 16)
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: row.current ? TarnTokens.fill : "transparent"
    }
    TarnIcon {
        id: icon
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        code: row.announcement ? TarnIcons.bell : TarnIcons.people
        size: 22
        color: TarnTokens.textSecondary
    }
    Column {
        id: texts
        anchors { left: icon.right; leftMargin: 12; right: action.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
        spacing: 2
        TarnLabel {
            width: parent.width
            text: row.titleKey !== "" ? Texts.t(row.titleKey) : row.title
            textStyle: "bodyLarge"
            elide: Text.ElideRight
        }
        TarnLabel {
            objectName: "chat-directory-subtitle-" + row.roomId
            width: parent.width
            text: row.subtitleText
            textStyle: "caption"
            color: TarnTokens.textSecondary
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
    TarnButton {
        id: action
        objectName: row.actionKey
        anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
        variant: row.actionVariant
        size: "small"
        loading: row.busy
        enabled: !row.busy
        label: Texts.t(row.actionLabelKey)
        onClicked: row.acted()
    }
}
