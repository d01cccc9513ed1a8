import QtQuick
import Tarn.Design

// The identity block of a console's navigation: an avatar (only with a subtitle), the title,
// the subtitle and the role label.
Item {
    id: header
    property string title: ""
    property string subtitle: ""
    property string roleLabel: ""
    property string userId: ""
    implicitHeight: col.implicitHeight + 24
    Accessible.role: Accessible.StaticText
    Accessible.name: title + (subtitle !== "" ? ", " + subtitle : "") + (roleLabel !== "" ? ", " + roleLabel : "")
    Row {
        x: 16; y: 12
        width: parent.width - 32
        spacing: 12
        TarnAvatar {
            objectName: "section-header-avatar"
            visible: header.subtitle !== ""
            size: 44
            name: header.subtitle
            property string userId: header.userId
        }
        Column {
            id: col
            width: parent.width - (header.subtitle !== "" ? 56 : 0)
            spacing: 2
            TarnLabel { width: parent.width; text: header.title; textStyle: "title"; elide: Text.ElideRight }
            TarnLabel {
                visible: header.subtitle !== ""
                width: parent.width
                text: header.subtitle
                elide: Text.ElideRight
                color: TarnTokens.textSecondary
            }
            TarnLabel {
                objectName: "console-role"
                visible: header.roleLabel !== ""
                width: parent.width
                text: header.roleLabel
                textStyle: "caption"
                color: TarnTokens.textSecondary
            }
        }
    }
}
