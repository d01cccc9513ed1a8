pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Ai
import Tarn.Design
import Tarn.Registry

// Route "/assistant": the assistant hub. The card (state line, switch, modes, today's counts,
// budget warning, lock or pause bar; or the turn-on button before set-up), then the links to
// the screened calls (with the unread count), the customisation and the automations. A refused
// change is told in a toast. Pulling refreshes the assistant's state.
SimplePage {
    id: page
    objectName: "assistant-page"
    property var route
    title: Texts.t("app.assistant.title")
    refreshKey: "assistant-refresh"
    onRefreshRequested: { vm.refresh(); refreshWait.start() }

    AssistantSettingsState {
        id: vm
        onNotice: (key) => TarnItems.showToast(page.parent, Texts.t(key), { "key": "assistant-error" })
        onPhaseChanged: if (phase !== "loading") page.refreshDone()
    }
    Timer { id: refreshWait; interval: 50; repeat: true; onTriggered: if (vm.phase !== "loading") { stop(); page.refreshDone() } }
    Component.onCompleted: vm.start()

    function textOf(t) {
        if (!t || !t.key) return ""
        const args = Object.assign({}, t.args || {})
        if (t.subName) args[t.subName] = Texts.t(t.subKey, t.subArgs || {})
        return Texts.t(t.key, args)
    }
    readonly property color ringColour: vm.look === "on" ? TarnTokens.accent
                                       : (vm.look === "paused" || vm.look === "overBudget") ? TarnTokens.warning
                                       : TarnTokens.textTertiary
    function openSetup() { page.wizardOpen = true }

    // The unavailable view.
    TarnEmptyState {
        objectName: "assistant-unavailable"
        visible: vm.unavailableKey !== ""
        width: parent.width
        icon: TarnIcons.shieldCheck
        title: Texts.t("app.assistant.unavailable_title")
        message: Texts.t(vm.unavailableKey)
    }

    // The card: loading, failed, or the content.
    AssistantCard {
        objectName: "assistant-loading"
        visible: vm.phase === "loading"
        width: parent.width
        Item {
            width: parent.width; height: 120
            TarnSpinner { anchors.centerIn: parent; Accessible.name: Texts.t("app.polish.loading") }
        }
    }
    AssistantCard {
        objectName: "assistant-load-error"
        visible: vm.phase === "failed"
        width: parent.width
        Column {
            width: parent.width
            spacing: 8
            TarnLabel { width: parent.width; wrapMode: Text.Wrap; textFormat: Text.PlainText; text: Texts.t("app.assistant.load_failed") }
            TarnButton {
                objectName: "assistant-retry"
                variant: "ghost"; size: "small"
                label: Texts.t("app.assistant.retry")
                onClicked: vm.retry()
            }
        }
    }
    AssistantCard {
        id: card
        objectName: "assistant-card"
        visible: vm.phase === "ready" && vm.unavailableKey === ""
        width: parent.width
        // The border in the status's colour, fainter while off.
        tint: Qt.rgba(page.ringColour.r, page.ringColour.g, page.ringColour.b, vm.look === "off" ? 0.25 : 0.6)
        duration: TarnTheme.reduceMotion ? 0 : 320
        Column {
            width: parent.width
            spacing: 16
            // Status row: ring, title and state line, switch.
            Item {
                width: parent.width
                height: Math.max(52, titleCol.implicitHeight)
                Rectangle {
                    id: ring
                    objectName: "assistant-ring-" + vm.look
                    width: 52; height: 52; radius: 26
                    anchors.verticalCenter: parent.verticalCenter
                    color: Qt.rgba(page.ringColour.r, page.ringColour.g, page.ringColour.b, vm.look === "off" ? 0.08 : 0.14)
                    border.width: vm.look === "off" ? 1.5 : 3
                    border.color: page.ringColour
                    Behavior on border.color { ColorAnimation { duration: TarnTheme.reduceMotion ? 0 : 320 } }
                    TarnIcon {
                        anchors.centerIn: parent
                        size: 24
                        color: page.ringColour
                        code: vm.look === "paused" ? TarnIcons.pause : vm.look === "overBudget" ? TarnIcons.warning : TarnIcons.shieldCheck
                    }
                }
                Column {
                    id: titleCol
                    x: ring.width + 12
                    width: parent.width - x
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    TarnLabel { text: Texts.t("app.assistant.title"); textStyle: "title"; textFormat: Text.PlainText }
                    TarnLabel {
                        objectName: "state-" + vm.look + "-" + vm.mode
                        width: parent.width
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        color: vm.look === "off" ? TarnTokens.textSecondary : page.ringColour
                        text: page.textOf(vm.stateText)
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
            Item {
                id: switchBox
                visible: vm.setUp
                width: parent.width
                height: sw.visible ? sw.implicitHeight : 32
                TarnSpinner { visible: vm.busyTag === "switch"; anchors.centerIn: parent; width: 20; height: 20 }
                TarnSwitchRow {
                    id: sw
                    objectName: "assistant-switch"
                    visible: vm.busyTag !== "switch"
                    width: parent.width
                    title: Texts.t("app.assistant.enabled")
                    subtitle: Texts.t("app.assistant.enabled_hint")
                    Accessible.name: title
                    value: vm.enabled
                    enabled: !vm.locked
                    onChanged: (on) => {
                        if (on && vm.version < 1) page.openSetup()
                        else vm.setEnabled(on)
                    }
                }
            }
            // Set up: modes, counts, budget, lock or pause.
            Flow {
                id: picker
                visible: vm.setUp
                width: parent.width
                spacing: 8
                readonly property real tileWidth: width >= 300 ? (width - 8) / 2 : width
                Repeater {
                    model: vm.modes
                    delegate: AssistantModeTile {
                        required property var modelData
                        objectName: "assistant-mode-" + modelData.wire
                        width: picker.tileWidth
                        wire: modelData.wire
                        selected: modelData.selected
                        allowed: modelData.allowed
                        busy: modelData.busy
                        tappable: modelData.tappable
                        onTapped: vm.setMode(modelData.wire)
                    }
                }
            }
            Rectangle {
                id: today
                objectName: "assistant-today"
                visible: vm.setUp
                width: parent.width
                height: vm.screened === 0 ? 44 : 72
                radius: 12
                color: TarnTokens.fill
                border.width: activeFocus ? 2 : 0
                border.color: TarnTokens.focusRing
                activeFocusOnTab: true
                Keys.onSpacePressed: ShellServices.router.push("/assistant/screened")
                Keys.onReturnPressed: ShellServices.router.push("/assistant/screened")
                Accessible.role: Accessible.Button
                Accessible.name: vm.screened === 0 ? Texts.t("app.assistant.today_none")
                    : vm.screened + " " + Texts.t("app.assistant.today_screened_label") + ", "
                      + vm.messages + " " + Texts.t("app.assistant.today_messages_label") + ", "
                      + vm.blocked + " " + Texts.t("app.assistant.today_blocked_label")
                Accessible.onPressAction: ShellServices.router.push("/assistant/screened")
                TarnLabel {
                    visible: vm.screened === 0
                    x: 12; anchors.verticalCenter: parent.verticalCenter
                    text: Texts.t("app.assistant.today_none")
                    color: TarnTokens.textSecondary
                    textFormat: Text.PlainText
                }
                TarnIcon {
                    visible: vm.screened === 0
                    anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter
                    code: TarnIcons.chevronRight; size: 18; color: TarnTokens.textSecondary
                }
                Row {
                    visible: vm.screened > 0
                    anchors.fill: parent
                    Repeater {
                        model: [{ name: "screened", n: vm.screened }, { name: "messages", n: vm.messages }, { name: "blocked", n: vm.blocked }]
                        delegate: Column {
                            id: cell
                            required property var modelData
                            width: today.width / 3
                            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                            TarnLabel {
                                objectName: cell.modelData.name + "-" + cell.modelData.n
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: String(cell.modelData.n)
                                textStyle: "title"
                            }
                            TarnLabel {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: Texts.t("app.assistant.today_" + cell.modelData.name + "_label")
                                textStyle: "caption"
                                color: TarnTokens.textSecondary
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: ShellServices.router.push("/assistant/screened") }
            }
            TarnLabel {
                objectName: "assistant-budget-warning"
                visible: vm.setUp && vm.budgetWarning
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                color: TarnTokens.warningText
                text: Texts.t("app.assistant.budget_warning", { used: vm.monthMinutes, cap: vm.minutesCap })
            }
            Row {
                objectName: "assistant-locked-note"
                visible: vm.setUp && vm.locked
                width: parent.width
                spacing: 8
                TarnIcon { code: TarnIcons.lock; size: 18; color: TarnTokens.textSecondary }
                TarnLabel { width: parent.width - 26; wrapMode: Text.Wrap; textFormat: Text.PlainText; text: Texts.t("app.assistant.locked_hint") }
            }
            // The pause bar.
            Flow {
                visible: vm.setUp && !vm.locked && vm.enabled && !vm.paused
                width: parent.width
                spacing: 8
                Repeater {
                    model: ["one_hour", "until_tomorrow"]
                    delegate: TarnButton {
                        required property string modelData
                        objectName: "assistant-pause-" + modelData
                        variant: "secondary"
                        size: "small"
                        icon: modelData === "one_hour" ? TarnIcons.clock : TarnIcons.moon
                        label: Texts.t(modelData === "one_hour" ? "app.assistant.pause_hour" : "app.assistant.pause_tomorrow")
                        loading: vm.busyTag === "pause-" + modelData
                        enabled: !vm.busy
                        onClicked: vm.pause(modelData)
                    }
                }
            }
            Item {
                visible: vm.setUp && !vm.locked && vm.enabled && vm.paused
                width: parent.width
                height: Math.max(resumeButton.height, pausedLine.implicitHeight)
                TarnIcon { id: pausedIcon; code: TarnIcons.pause; size: 18; color: TarnTokens.warning; anchors.verticalCenter: parent.verticalCenter }
                TarnLabel {
                    id: pausedLine
                    objectName: "assistant-paused-line"
                    x: pausedIcon.width + 8
                    width: parent.width - x - resumeButton.width - 8
                    anchors.verticalCenter: parent.verticalCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: Texts.t("app.assistant.paused_line", { left: page.textOf(vm.pausedLeft) })
                }
                TarnButton {
                    id: resumeButton
                    objectName: "assistant-resume"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    variant: "secondary"
                    size: "small"
                    label: Texts.t("app.assistant.resume")
                    loading: vm.busyTag === "resume"
                    enabled: !vm.busy
                    onClicked: vm.resume()
                }
            }
            // Never set up and off.
            Column {
                visible: !vm.setUp
                width: parent.width
                spacing: 8
                TarnButton {
                    objectName: "assistant-turn-on"
                    anchors.horizontalCenter: parent.horizontalCenter
                    icon: TarnIcons.shieldCheck
                    label: Texts.t("app.assistant.turn_on")
                    onClicked: page.openSetup()
                }
                TarnLabel {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    color: TarnTokens.textSecondary
                    text: Texts.t("app.assistant.turn_on_hint")
                }
            }
        }
    }

    // The links, once the assistant was set up on the server.
    TarnSection {
        visible: vm.phase === "ready" && vm.unavailableKey === "" && vm.version > 0
        width: parent.width
        TarnListTile {
            objectName: "assistant-open-screened"
            width: parent.width
            title: Texts.t("app.screening.history_title")
            subtitle: Texts.t("app.screening.history_hint")
            tappable: true
            chevron: vm.unread < 1
            trailing: vm.unread > 0 ? badgeComp : null
            Accessible.name: title + (vm.unread > 0 ? ", " + (vm.unread > 99 ? "99+" : vm.unread) : "")
            onTapped: ShellServices.router.push("/assistant/screened")
        }
        TarnListTile {
            objectName: "assistant-open-customise"
            width: parent.width
            title: Texts.t("app.assistant.customise")
            subtitle: Texts.t("app.assistant.customise_hint")
            tappable: true
            chevron: true
            onTapped: ShellServices.router.push("/assistant/customise")
        }
        TarnListTile {
            objectName: "assistant-open-automations"
            width: parent.width
            title: Texts.t("app.assistantauto.row")
            subtitle: Texts.t("app.assistantauto.row_hint")
            tappable: true
            chevron: true
            onTapped: ShellServices.router.push("/assistant/automations")
        }
        TarnListTile {
            objectName: "assistant-open-executive"
            width: parent.width
            title: Texts.t("app.exec.title")
            subtitle: Texts.t("app.exec.hint")
            tappable: true
            chevron: true
            onTapped: ShellServices.router.push("/settings/executive")
        }
    }
    Component {
        id: badgeComp
        Rectangle {
            objectName: "assistant-screened-unread"
            readonly property string text: vm.unread > 99 ? "99+" : String(vm.unread)
            width: Math.max(24, badgeText.implicitWidth + 12); height: 22; radius: 11
            color: TarnTokens.accent
            TarnLabel { id: badgeText; anchors.centerIn: parent; text: parent.text; color: TarnTokens.onAccent; textStyle: "caption" }
        }
    }

    // The set-up wizard, over the whole page; made anew at each opening.
    property bool wizardOpen: false
    Item {
        parent: page
        anchors.fill: parent
        z: 10
        visible: page.wizardOpen
        Repeater {
            model: page.wizardOpen ? 1 : 0
            delegate: AssistantSetupWizard {
                width: page.width
                height: page.height
                Component.onCompleted: forceActiveFocus()
                onClosed: (customise) => {
                    page.wizardOpen = false
                    if (customise) ShellServices.router.push("/assistant/customise")
                }
            }
        }
    }
}
