pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// The recorder of a greeting: a take of at most a minute from the microphone with its level,
// listen to it, record again, save it (a new greeting needs a name; replacing one asks first).
// Closing the sheet drops a running take.
B.Popup {
    id: sheet
    required property GreetingRecorderState recorder
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, sheet.rev, args === undefined ? {} : args) }
    parent: T.Overlay.overlay
    width: parent ? parent.width : 440
    height: parent ? parent.height : 400
    modal: true
    focus: true
    padding: 0
    dim: false
    closePolicy: B.Popup.CloseOnEscape
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    onClosed: sheet.recorder.close()
    contentItem: sheet.dialog
    readonly property Item dialog: TarnDialog {
        objectName: "admin-record-sheet"
        title: sheet.recorder.isNew ? sheet.t("app.admin.ivr_record_new")
                                    : sheet.t("app.admin.ivr_rerecord_title", {name: sheet.recorder.greetingName})
        content: Component {
            Column {
                width: 380
                spacing: 12
                Component.onCompleted: startButton.forceActiveFocus()
                Connections {
                    target: sheet
                    function onOpened() { startButton.forceActiveFocus() }
                }
                TarnLabel {
                    width: parent.width
                    text: sheet.t("app.admin.ivr_record_hint", {max: sheet.recorder.limitSeconds})
                    color: TarnTokens.textSecondary
                    wrapMode: Text.Wrap
                    maximumLineCount: 6
                }
                TarnTextField {
                    objectName: "admin-record-name"
                    visible: sheet.recorder.isNew
                    width: parent.width
                    label: sheet.t("app.admin.ivr_name")
                    inputKey: "admin-record-name-input"
                    text: sheet.recorder.name
                    onEdited: (value) => sheet.recorder.name = value
                }
                Row {
                    width: parent.width
                    spacing: 12
                    TarnLabel {
                        id: time
                        objectName: "admin-record-time"
                        text: sheet.recorder.elapsedText
                        textStyle: "numericSmall"
                        anchors.verticalCenter: parent.verticalCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    LevelBar {
                        objectName: "admin-record-level"
                        width: parent.width - time.width - 12
                        anchors.verticalCenter: parent.verticalCenter
                        value: sheet.recorder.recording ? sheet.recorder.level : 0
                        Accessible.name: sheet.t("app.admin.ivr_level")
                    }
                }
                Row {
                    spacing: 8
                    TarnButton {
                        id: startButton
                        objectName: sheet.recorder.recording ? "admin-record-stop" : "admin-record-start"
                        variant: sheet.recorder.recording ? "danger" : (sheet.recorder.hasTake ? "secondary" : "primary")
                        icon: sheet.recorder.recording ? TarnIcons.close : TarnIcons.mic
                        enabled: !sheet.recorder.saving
                        label: sheet.t(sheet.recorder.recording ? "app.admin.ivr_stop_recording"
                                       : sheet.recorder.hasTake ? "app.admin.ivr_record_again" : "app.admin.ivr_start_recording")
                        Accessible.name: label
                        onClicked: sheet.recorder.recording ? sheet.recorder.stop() : sheet.recorder.start()
                    }
                    TarnButton {
                        objectName: "admin-record-listen"
                        visible: sheet.recorder.hasTake && !sheet.recorder.recording
                        variant: "secondary"
                        icon: TarnIcons.play
                        label: sheet.t("app.admin.ivr_play")
                        Accessible.name: label
                        onClicked: sheet.recorder.listen()
                    }
                    TarnButton {
                        objectName: "admin-record-save"
                        visible: sheet.recorder.hasTake && !sheet.recorder.recording
                        loading: sheet.recorder.saving
                        label: sheet.t("app.admin.ivr_save")
                        Accessible.name: label
                        onClicked: sheet.recorder.save()
                    }
                }
                TarnLabel {
                    objectName: "admin-record-message"
                    visible: sheet.recorder.messageKey !== ""
                    width: parent.width
                    text: sheet.t(sheet.recorder.messageKey)
                    color: TarnTokens.danger
                    wrapMode: Text.Wrap
                    maximumLineCount: 6
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
            }
        }
        actions: [
            TarnButton {
                objectName: "admin-record-close"
                variant: "ghost"
                size: "small"
                label: sheet.t("app.admin.cancel")
                Accessible.name: label
                onClicked: sheet.close()
            }
        ]
    }
}
