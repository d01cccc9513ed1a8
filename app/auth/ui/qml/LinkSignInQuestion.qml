import QtQuick
import Tarn.Design
import Tarn.Registry

// The question a sign-in link from outside asks before it signs in: the server it signs in to,
// and "sign in" or "cancel". It takes the keyboard focus when shown, on "cancel": a key pressed
// for the form just before the link arrived must not sign in. Escape cancels, Tab moves between
// the two buttons, and Space or Return presses the one in focus (as every button does).
FocusScope {
    id: question
    objectName: "link-signin-question"
    property var model
    property int rev: 0

    implicitHeight: column.implicitHeight
    onVisibleChanged: if (visible) cancelButton.forceActiveFocus()
    // Shown from the start when the link was read before the window was built: the router view
    // gives its new page the focus after the page is complete, so take it back after that.
    Component.onCompleted: if (visible) refocus.start()
    Timer {
        id: refocus
        interval: 0
        onTriggered: if (question.visible) cancelButton.forceActiveFocus()
    }
    Keys.onEscapePressed: question.model.cancel()

    Column {
        id: column
        width: parent.width
        spacing: 16
        TarnLabel {
            objectName: "link-signin-question-text"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: question.model.confirmationTextKey !== ""
                  ? ShellServices.text(question.model.confirmationTextKey, question.rev, { "server": question.model.confirmationServer })
                  : ""
            textStyle: "body"
            maximumLineCount: 4
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            TarnButton {
                id: cancelButton
                objectName: "link-signin-cancel"
                variant: "secondary"
                label: Texts.t("app.linksignin.cancel")
                onClicked: question.model.cancel()
            }
            TarnButton {
                id: confirmButton
                objectName: "link-signin-confirm"
                label: Texts.t("app.linksignin.confirm")
                onClicked: question.model.confirm()
            }
        }
    }
}
