pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Callscreen
import Tarn.Design

// The call-flow explanation for one status: who calls and the user's situation are picked with
// the chips and switches, and the server's explanation shows below them as short sentences.
Column {
    id: panel
    objectName: "fwd-preview"
    property string statusId: ""
    property bool hasUnsavedChanges: false
    spacing: 12

    ForwardingPreviewState { id: preview; statusId: panel.statusId }
    Component.onCompleted: preview.start()

    TarnSection {
        width: panel.width
        header: Texts.t("app.fwdpreview.title")
        Item {
            width: parent ? parent.width : 0
            height: chips.height + 24
            Row {
                id: chips
                x: 16; y: 12
                spacing: 8
                Repeater {
                    model: ["external", "internal"]
                    TarnChip {
                        required property string modelData
                        objectName: "fwd-preview-" + modelData
                        label: Texts.t("app.fwdpreview.caller." + modelData)
                        selected: preview.caller === modelData
                        onTapped: preview.setCaller(modelData)
                    }
                }
            }
        }
        TarnSwitchRow {
            objectName: "fwd-preview-offline"
            width: parent ? parent.width : 0
            title: Texts.t("app.fwdpreview.assume.offline")
            value: preview.offline
            onChanged: (value) => preview.setOffline(value)
        }
        TarnSwitchRow {
            objectName: "fwd-preview-in-call"
            width: parent ? parent.width : 0
            title: Texts.t("app.fwdpreview.assume.in_call")
            value: preview.inCall
            onChanged: (value) => preview.setInCall(value)
        }
    }

    TarnLabel {
        objectName: "fwd-preview-unsaved"
        visible: panel.hasUnsavedChanges
        x: 16; width: panel.width - 32
        text: Texts.t("app.fwdpreview.unsaved")
        color: TarnTokens.textSecondary
    }

    TarnSpinner {
        visible: preview.loading
        x: 16
        size: 20
    }

    TarnLabel {
        objectName: "fwd-preview-failed"
        visible: preview.failed
        x: 16; width: panel.width - 32
        text: Texts.t("app.fwdpreview.failed")
        color: TarnTokens.dangerText
    }

    Column {
        objectName: "fwd-preview-result"
        visible: !preview.loading && !preview.failed
        x: 16; width: panel.width - 32
        spacing: 12
        Repeater {
            model: preview.sections
            Column {
                id: sectionColumn
                required property var modelData
                required property int index
                objectName: "fwd-preview-section-" + index
                width: parent ? parent.width : 0
                spacing: 4
                TarnLabel {
                    objectName: "fwd-preview-title-" + sectionColumn.index
                    width: parent.width
                    text: sectionColumn.modelData.title
                    textStyle: "labelSmall"
                    color: TarnTokens.textSecondary
                }
                Repeater {
                    model: sectionColumn.modelData.lines
                    TarnLabel {
                        required property string modelData
                        required property int index
                        objectName: "fwd-preview-line-" + sectionColumn.index + "-" + index
                        width: parent ? parent.width : 0
                        text: modelData
                        wrapMode: Text.Wrap
                        color: TarnTokens.textPrimary
                    }
                }
            }
        }
    }

    TarnLabel {
        objectName: "fwd-preview-hint"
        x: 16; width: panel.width - 32
        text: Texts.t("app.fwdpreview.hint")
        wrapMode: Text.Wrap
        textStyle: "caption"
        color: TarnTokens.textTertiary
    }
}
