import QtQuick
import Tarn.Design

// The avatar of a caller the calls list knows no name for: a plain person mark, which says
// nothing a screen reader should read (the row says who called).
Rectangle {
    id: avatar
    objectName: "nameless-caller-avatar"
    width: 44
    height: 44
    radius: width / 2
    color: TarnTokens.surfaceElevated
    Accessible.ignored: true
    TarnIcon {
        anchors.centerIn: parent
        code: TarnIcons.person
        size: 22
        color: TarnTokens.textSecondary
    }
}
