import QtQuick
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// A SIP event's own cause code in a danger-tinted box: its text and the code.
Rectangle {
    id: chip
    property string chipKey: ""
    property string code: ""
    readonly property int rev: ShellServices.textRevision
    readonly property var parts: AdminTexts.causeParts(chip.code)
    readonly property string causeText: chip.parts.key !== undefined ? ShellServices.text(chip.parts.key, chip.rev, chip.parts.args) : chip.parts.text
    objectName: chip.chipKey
    width: label.implicitWidth + 16
    height: label.implicitHeight + 8
    radius: 8
    color: TarnTokens.dangerSubtle
    TarnLabel {
        id: label
        anchors.centerIn: parent
        color: TarnTokens.dangerText
        textStyle: "caption"
        text: ShellServices.text("app.admin_insight.sip_cause", chip.rev, { text: chip.causeText, code: chip.code })
    }
}
