pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Admin
import Tarn.Auth
import Tarn.Design
import Tarn.Registry

// The updates tab: the installed version, the last check and its release notes, a running
// upgrade's progress; check now and upgrade for system operators. Polls while an upgrade runs.
Item {
    id: page
    objectName: "admin-updates-page"
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, page.rev, args === undefined ? {} : args) }
    function ut(key, args) { return page.t("app.admin_updates." + key, args) }
    readonly property updatesView v: st.view

    AdminUpdatesState {
        id: st
        objectName: "admin-updates-state"
        onToast: (key) => TarnItems.showToast(page, page.t(key), {})
        onReloaded: pull.done()
    }
    Component.onCompleted: {
        st.setScreen(AuthServices.stepUp, page)
        st.setLocale(Qt.locale().name)
    }

    component Heading: TarnLabel {
        width: parent ? parent.width : 0
        textStyle: "title"
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    component Notes: TarnCard {
        id: notesCard
        property releaseNotesCard notes
        width: parent ? parent.width : 0
        Column {
            width: parent.width
            spacing: 6
            Flow {
                width: parent.width
                spacing: 8
                TarnLabel { textStyle: "title"; text: notesCard.notes.version }
                TarnLabel { visible: notesCard.notes.date !== ""; color: TarnTokens.textSecondary; text: notesCard.notes.date }
                TarnStatusPill {
                    visible: notesCard.notes.security !== ""
                    tone: notesCard.notes.securityTone
                    text: page.ut("security_badge", { severity: page.ut("severity_" + notesCard.notes.security) })
                }
            }
            TarnLabel { visible: notesCard.notes.summary !== ""; width: parent.width; wrapMode: Text.Wrap; text: notesCard.notes.summary }
            Repeater {
                model: notesCard.notes.sections
                delegate: Column {
                    id: section
                    required property var modelData
                    width: notesCard.width - 32
                    spacing: 2
                    TarnLabel { textStyle: "caption"; color: TarnTokens.textSecondary; text: page.ut(section.modelData.labelKey) }
                    Repeater {
                        model: section.modelData.items
                        delegate: Text {
                            required property var modelData
                            width: section.width
                            wrapMode: Text.Wrap
                            color: TarnTokens.textPrimary
                            font.pixelSize: 15
                            // Marks are turned into spans here; the item's own text stays plain (escaped).
                            textFormat: Text.StyledText
                            text: "•  " + modelData.map(s => {
                                const esc = s.text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                                return s.kind === "bold" ? "<b>" + esc + "</b>" : s.kind === "code" ? "<font face=\"monospace\">" + esc + "</font>" : esc
                            }).join("")
                            Accessible.name: modelData.map(s => s.text).join("")
                        }
                    }
                }
            }
        }
    }

    Flickable {
        id: list
        objectName: "admin-updates-list"
        anchors.fill: parent
        contentHeight: Math.max(height + 1, column.implicitHeight + 48)
        clip: true
        Column {
            id: column
            width: Math.min(720, page.width - 32)
            x: (page.width - width) / 2
            y: 16
            spacing: 12
            TarnSpinner { visible: st.phase === "loading"; anchors.horizontalCenter: parent.horizontalCenter }
            TarnCard {
                objectName: "admin-updates-too-old"
                visible: st.phase === "unavailable"
                width: parent.width
                Column {
                    width: parent.width
                    spacing: 6
                    Heading { text: page.ut("too_old_title") }
                    TarnLabel { width: parent.width; wrapMode: Text.Wrap; color: TarnTokens.textSecondary; text: page.ut("too_old_body") }
                }
            }
            TarnErrorPanel {
                visible: st.phase === "error"
                width: parent.width
                bounded: false
                panelKey: "admin-updates-error"
                retryKey: "admin-updates-retry"
                message: st.errorKey !== "" ? page.t(st.errorKey) : page.ut("status_error")
                canRetry: true
                retryLabel: page.t("app.panels.retry")
                onRetry: st.reload()
            }
            TarnCard {
                objectName: "admin-updates-installed"
                visible: st.phase === "normal"
                width: parent.width
                Column {
                    width: parent.width
                    spacing: 8
                    Heading { text: page.ut("installed_title") }
                    Repeater {
                        model: page.v.rows
                        delegate: Row {
                            id: infoRow
                            required property updateInfoRow modelData
                            objectName: "admin-updates-" + modelData.key
                            width: parent.width
                            spacing: 12
                            TarnLabel { width: 120; color: TarnTokens.textSecondary; text: page.ut(infoRow.modelData.key) }
                            TarnLabel {
                                width: parent.width - 132
                                wrapMode: Text.Wrap
                                text: infoRow.modelData.valueKey !== "" ? page.ut(infoRow.modelData.valueKey) : infoRow.modelData.value
                            }
                        }
                    }
                    TarnStatusPill {
                        objectName: "admin-updates-status-" + page.v.status
                        tone: page.v.statusTone
                        text: page.ut(page.v.statusKey, { version: page.v.latest })
                    }
                    TarnLabel { visible: page.v.errorLine !== ""; color: TarnTokens.textSecondary; text: page.ut(page.v.errorLine || "status_error") }
                    TarnLabel { visible: page.v.blockers.length > 0; text: page.ut("blocked") }
                    Repeater {
                        model: page.v.blockers
                        delegate: TarnLabel { required property string modelData; width: column.width - 32; wrapMode: Text.Wrap; text: "•  " + modelData }
                    }
                    TarnLabel { objectName: "admin-updates-manual"; visible: page.v.manual !== ""; text: page.ut("manual") }
                    // For copying only: the command is never run by the app.
                    TextEdit {
                        objectName: "admin-updates-manual-command"
                        visible: page.v.manual !== ""
                        width: parent.width
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.WrapAnywhere
                        font.family: "monospace"
                        color: TarnTokens.textPrimary
                        text: page.v.manual
                        Accessible.name: text
                    }
                    TarnLabel { objectName: "admin-updates-pending"; visible: page.v.pending; color: TarnTokens.textSecondary; text: page.ut("pending") }
                    Flow {
                        visible: page.v.canOperate
                        width: parent.width
                        spacing: 8
                        TarnButton {
                            objectName: "admin-updates-check"
                            visible: page.v.showCheck
                            variant: "secondary"
                            label: page.ut("check")
                            loading: st.checking
                            enabled: !st.checking
                            Accessible.name: label
                            onClicked: st.checkNow()
                        }
                        TarnButton {
                            objectName: "admin-updates-install"
                            visible: page.v.showInstall
                            label: page.ut("install")
                            loading: st.installing
                            enabled: !st.installing
                            Accessible.name: label
                            onClicked: st.install()
                        }
                    }
                    TarnLabel {
                        objectName: "admin-updates-read-only"
                        visible: !page.v.canOperate
                        width: parent.width
                        wrapMode: Text.Wrap
                        color: TarnTokens.textSecondary
                        text: page.ut("read_only")
                    }
                }
            }
            TarnCard {
                objectName: "admin-updates-progress"
                visible: st.phase === "normal" && page.v.hasProgress
                width: parent.width
                Column {
                    id: prog
                    width: parent.width
                    spacing: 8
                    readonly property upgradeProgressView p: page.v.progress
                    Heading { text: page.ut("prog_title") }
                    TarnLabel {
                        objectName: "admin-updates-progress-" + prog.p.state
                        width: parent.width
                        wrapMode: Text.Wrap
                        color: prog.p.lineKey === "prog_failed" ? TarnTokens.dangerText : TarnTokens.textPrimary
                        text: page.ut(prog.p.lineKey || "prog_running", { version: prog.p.version, from: prog.p.from, detail: prog.p.detail }).trim()
                    }
                    B.ProgressBar {
                        objectName: "admin-updates-bar"
                        visible: prog.p.running
                        width: parent.width
                        from: 0; to: 1
                        value: prog.p.progress > 0 ? prog.p.progress : 0
                        indeterminate: !(prog.p.progress > 0)
                        Accessible.name: page.ut("prog_title")
                    }
                    TarnLabel {
                        objectName: "admin-updates-phase"
                        visible: prog.p.running && prog.p.phaseKey !== ""
                        color: TarnTokens.textSecondary
                        text: page.ut(prog.p.phaseKey || "phase_requested")
                    }
                    TarnLabel {
                        objectName: "admin-updates-offline"
                        visible: prog.p.running && st.restarting
                        color: TarnTokens.textSecondary
                        text: page.ut("prog_offline")
                    }
                }
            }
            Heading { visible: st.phase === "normal" && page.v.whatsNew; text: page.ut("whats_new") }
            TarnLabel {
                objectName: "admin-updates-lead"
                visible: st.phase === "normal" && page.v.whatsNew && page.v.notes.length > 0
                color: TarnTokens.textSecondary
                text: page.ut("whats_new_lead", { count: page.v.notes.length, installed: page.v.installed })
            }
            TarnLabel {
                objectName: "admin-updates-notes-none"
                visible: st.phase === "normal" && page.v.whatsNew && page.v.notes.length === 0
                color: TarnTokens.textSecondary
                text: page.ut("notes_none")
            }
            Repeater {
                model: st.phase === "normal" ? page.v.notes : []
                delegate: Notes {
                    required property releaseNotesCard modelData
                    objectName: "admin-updates-notes-" + modelData.versionSent
                    notes: modelData
                }
            }
            Heading {
                objectName: "admin-updates-updated-title"
                visible: st.phase === "normal" && page.v.hasUpdatedNotes
                text: page.ut("updated_title", { version: page.v.updatedNotes.version })
            }
            Notes {
                objectName: "admin-updates-updated-notes"
                visible: st.phase === "normal" && page.v.hasUpdatedNotes
                notes: page.v.updatedNotes
            }
            TarnExpandableCard {
                objectName: "admin-updates-installed-notes"
                visible: st.phase === "normal" && page.v.hasInstalledNotes
                width: parent.width
                headerKey: "admin-updates-installed-notes-header"
                title: page.ut("installed_notes", { version: page.v.installedNotes.version })
                Notes { notes: page.v.installedNotes }
            }
        }
    }
    TarnRefreshable {
        id: pull
        anchors.fill: parent
        flickable: list
        onRefresh: st.reload()
    }

    B.Popup {
        objectName: "admin-updates-confirm"
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 300
        modal: true
        focus: true
        padding: 0
        dim: false
        visible: st.confirming
        closePolicy: B.Popup.CloseOnEscape
        onClosed: st.answerConfirm(false)
        onOpened: cancelButton.forceActiveFocus()
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        TarnDialog {
            anchors.fill: parent
            title: page.ut("confirm_title", { version: page.v.latestSent })
            content: Component {
                Column {
                    spacing: 6
                    TarnLabel {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: page.ut("confirm_lead", { installed: page.v.installedSent, version: page.v.latestSent })
                    }
                    Repeater {
                        model: ["confirm_downtime", "confirm_backup", "confirm_checks", "confirm_rollback"]
                        delegate: TarnLabel {
                            required property string modelData
                            width: parent.width
                            wrapMode: Text.Wrap
                            color: TarnTokens.textSecondary
                            text: "•  " + page.ut(modelData, { installed: page.v.installedSent })
                        }
                    }
                }
            }
            actions: [
                TarnButton {
                    id: cancelButton
                    objectName: "admin-updates-confirm-cancel"
                    variant: "ghost"
                    size: "small"
                    label: page.ut("cancel")
                    Accessible.name: label
                    onClicked: st.answerConfirm(false)
                },
                TarnButton {
                    objectName: "admin-updates-confirm-ok"
                    label: page.ut("confirm_ok")
                    Accessible.name: label
                    onClicked: st.answerConfirm(true)
                }
            ]
        }
    }
}
