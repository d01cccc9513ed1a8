pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Ai
import Tarn.Design

// Route "/assistant/automations": the server's flow templates with their status, and the sheet
// that fills a template's inputs and turns it on. Pull down to load the list again.
SimplePage {
    id: page
    objectName: "automations"
    property var route
    title: Texts.t("app.assistantauto.title")
    refreshKey: "automations-refresh"
    onRefreshRequested: autos.load()

    AutomationsState {
        id: autos
        onChanged: if (!autos.loading) page.refreshDone()
        onInstalled: (name) => TarnItems.showToast(page.parent, Texts.t("app.assistantauto.turned_on", { name: name }), {})
    }
    Component.onCompleted: autos.load()
    Connections {
        target: autos
        function onSheetChanged() {
            if (autos.sheetOpen && !sheet.opened) sheet.open()
            if (!autos.sheetOpen && sheet.opened) sheet.close()
        }
    }

    TarnSpinner {
        visible: autos.phase === "loading"
        anchors.horizontalCenter: parent.horizontalCenter
        Accessible.name: Texts.t("app.polish.loading")
    }
    TarnEmptyState {
        objectName: "automations-error"
        visible: autos.phase === "unavailable" || autos.phase === "failed"
        width: parent.width
        icon: TarnIcons.information
        title: Texts.t(autos.phase === "unavailable" ? "app.assistantauto.unavailable_title" : "app.assistantauto.failed_title")
        message: Texts.t(autos.phase === "unavailable" ? "app.assistantauto.unavailable" : "app.assistantauto.failed")
        action: autos.phase === "failed" ? retryButton : null
        Component {
            id: retryButton
            TarnButton {
                objectName: "automations-retry"
                label: Texts.t("app.assistantauto.retry")
                Accessible.name: label
                onClicked: autos.load()
            }
        }
    }
    TarnEmptyState {
        objectName: "automations-empty"
        visible: autos.phase === "empty"
        width: parent.width
        title: Texts.t("app.assistantauto.empty_title")
        message: Texts.t("app.assistantauto.empty")
    }
    TarnLabel {
        objectName: "automations-lead"
        visible: autos.phase === "ready"
        x: 16
        width: parent.width - 32
        text: Texts.t("app.assistantauto.lead")
        wrapMode: Text.Wrap
        color: TarnTokens.textSecondary
    }
    TarnSection {
        visible: autos.phase === "ready"
        width: parent.width
        Repeater {
            model: autos.templates
            delegate: TarnListTile {
                id: row
                required property string templateId
                required property string name
                required property string about
                required property string status
                objectName: "automation-" + row.templateId
                width: parent ? parent.width : 0
                title: row.name
                subtitle: row.about
                tappable: true
                Accessible.name: row.name + ", " + row.about + ", " + extraLine
                // The status as the row's third line: a trailing component would be built
                // outside this delegate's context, which bound components refuse in Qt 6.4.
                extraLine: Texts.t("app.assistantauto.status_" + row.status)
                extraLineColour: row.status === "missing" ? TarnTokens.textSecondary : TarnTokens.accent
                onTapped: autos.open(row.templateId)
            }
        }
    }

    // The install sheet of one template.
    B.Popup {
        id: sheet
        objectName: "automation-sheet"
        parent: T.Overlay.overlay
        width: parent ? Math.min(parent.width, 560) : 420
        height: parent ? parent.height : 600
        x: parent ? (parent.width - width) / 2 : 0
        modal: true; focus: true; padding: 16
        closePolicy: B.Popup.CloseOnEscape
        onClosed: if (autos.sheetOpen) autos.closeSheet()
        background: Rectangle { color: TarnTokens.background; border.color: TarnTokens.border; radius: 12 }
        contentItem: Flickable {
            contentHeight: column.implicitHeight + 16
            clip: true
            Column {
                id: column
                width: parent.width
                spacing: 12
                TarnLabel {
                    objectName: "automation-sheet-title"
                    width: parent.width
                    text: autos.sheetName
                    textStyle: "title"
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                TarnLabel {
                    width: parent.width
                    text: autos.sheetAbout
                    wrapMode: Text.Wrap
                    color: TarnTokens.textSecondary
                }
                TarnLabel {
                    text: Texts.t("app.forms.automation.settings")
                    textStyle: "label"
                }
                Repeater {
                    model: autos.sheetInputs
                    delegate: Column {
                        id: input
                        required property var modelData
                        width: column.width
                        spacing: 6
                        Row {
                            visible: input.modelData.status === "ready"
                            spacing: 8
                            TarnIcon { code: TarnIcons.check; color: TarnTokens.accent; size: 18 }
                            TarnLabel { text: input.modelData.label }
                        }
                        Column {
                            objectName: "automation-missing-" + input.modelData.key
                            visible: input.modelData.status === "missing"
                            width: parent.width
                            Accessible.role: Accessible.StaticText
                            Accessible.name: input.modelData.label + (input.modelData.hint !== "" ? ", " + input.modelData.hint : "")
                            TarnLabel { text: input.modelData.label; width: parent.width; wrapMode: Text.Wrap }
                            TarnLabel {
                                visible: input.modelData.hint !== ""
                                text: input.modelData.hint
                                width: parent.width
                                wrapMode: Text.Wrap
                                textStyle: "caption"
                                color: TarnTokens.textSecondary
                            }
                        }
                        TarnLabel {
                            visible: input.modelData.status !== "ready" && input.modelData.status !== "missing"
                            text: input.modelData.label
                        }
                        TarnComboBox {
                            objectName: "automation-pick-" + input.modelData.key
                            visible: input.modelData.status === "choose"
                            width: parent.width
                            model: input.modelData.choices
                            currentIndex: -1
                            displayText: currentIndex < 0 ? "" : currentText
                            Accessible.name: input.modelData.label
                            onActivated: (index) => autos.setValue(input.modelData.key, index < 0 ? "" : String(index))
                        }
                        B.TextField {
                            objectName: "automation-ask-" + input.modelData.key
                            visible: input.modelData.status !== "ready" && input.modelData.status !== "missing"
                                     && input.modelData.status !== "choose"
                            width: parent.width
                            maximumLength: 500
                            implicitHeight: 44
                            font.pixelSize: 15
                            leftPadding: 12; rightPadding: 12
                            color: TarnTokens.textPrimary
                            placeholderTextColor: TarnTokens.textTertiary
                            Accessible.name: input.modelData.label
                            background: Rectangle {
                                radius: 10
                                color: TarnTokens.surface
                                border.width: parent.activeFocus ? 2 : 1
                                border.color: parent.activeFocus ? TarnTokens.focusRing : TarnTokens.border
                            }
                            onTextEdited: autos.setValue(input.modelData.key, text)
                        }
                    }
                }
                TarnLabel {
                    objectName: "automation-failed"
                    visible: autos.installFailed
                    width: parent.width
                    text: Texts.t("app.assistantauto.install_failed")
                    wrapMode: Text.Wrap
                    color: TarnTokens.dangerText
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
                TarnButton {
                    objectName: "automation-turn-on"
                    width: parent.width
                    expand: true
                    label: Texts.t("app.assistantauto.turn_on")
                    loading: autos.installing
                    enabled: autos.canInstall
                    Accessible.name: label
                    onClicked: autos.install()
                }
            }
        }
    }
}
