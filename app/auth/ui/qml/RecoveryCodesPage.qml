pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Auth
import Tarn.Design

// Route "/recovery": the recovery codes a sign-in handed out, shown once.
Item {
    id: page
    objectName: "recovery-page"
    property var route
    implicitWidth: 900
    implicitHeight: 640

    Rectangle { anchors.fill: parent; color: TarnTokens.background }
    Column {
        width: Math.min(440, page.width - 48)
        x: (page.width - width) / 2
        y: 64
        spacing: 16
        TarnLabel { width: parent.width; text: Texts.t("app.recovery.title"); textStyle: "title" }
        TarnLabel { width: parent.width; text: Texts.t("app.recovery.lead"); maximumLineCount: 4; color: TarnTokens.textSecondary }
        TarnCard {
            width: parent.width
            Column {
                width: parent.width
                spacing: 4
                Repeater {
                    model: AuthServices.recovery.codes
                    TarnLabel {
                        id: code
                        required property int index
                        required property string modelData
                        objectName: "recovery-code-" + code.index
                        text: code.modelData
                        textStyle: "numericSmall"
                    }
                }
            }
        }
        TarnButton {
            objectName: "recovery-done"
            expand: true
            label: Texts.t("app.recovery.done")
            onClicked: AuthServices.recovery.done()
        }
    }
}
