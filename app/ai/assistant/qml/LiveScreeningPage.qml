pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tarn.Ai
import Tarn.Design
import Tarn.Platform
import Tarn.Registry

// Route "/assistant/live/:id": one live screening as the session store holds it. Connecting for
// the first 8 s while the store has none, then gone; live: the caller, the conversation, the
// insight, the assistant's question and the decisions (take, reply, ask, forward, voicemail,
// block, a polite decline in the menu). The outcome of a command is told in a toast.
Item {
    id: page
    objectName: "live-screening-page"
    property var route
    readonly property string sessionId: page.route && page.route.params ? page.route.params.id || "" : ""
    readonly property int rev: ShellServices.textRevision
    readonly property bool active: page.RouterPage.current || page.RouterPage.view === null
    function t(key) { return Texts.t("app.screening." + key) }

    LiveScreeningState {
        id: vm
        sessionId: page.sessionId
        onNotice: (key) => TarnItems.showToast(page.parent, Texts.t(key), {})
    }
    Component.onCompleted: vm.start()

    Shortcut {
        sequences: ["Esc", "Alt+Left"]
        enabled: ShellServices.router.canPop && page.active && !ShellServices.sheets.open && !forwardSheet.opened
                 && !replySheet.opened && !askSheet.opened
        onActivated: ShellServices.router.pop()
    }

    Rectangle { anchors.fill: parent; color: TarnTokens.background }
    Item {
        id: bar
        width: parent.width; height: 56
        TarnIconButton {
            objectName: "page-back"
            x: 8; anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.chevronLeft
            tooltip: ShellServices.text("app.shell.back", page.rev)
            visible: ShellServices.router.canPop
            onClicked: ShellServices.router.pop()
        }
        TarnLabel {
            objectName: "page-title"
            anchors.centerIn: parent
            text: page.t("live_title")
            textStyle: "headline"
        }
        TarnIconButton {
            objectName: "screening-more"
            visible: vm.canDecide
            anchors.right: parent.right; anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.more
            tooltip: page.t("more")
            onClicked: ShellServices.sheets.showAdaptiveSheet(
                           { title: "", items: [{ value: "polite", label: page.t("decline_polite"), icon: 0,
                                                  destructive: false, key: "screening-polite" }] },
                           function (chosen) { if (chosen === "polite" && page) vm.reject("polite") })
        }
        Rectangle { y: parent.height - 1; width: parent.width; height: 1; color: TarnTokens.border }
    }

    readonly property real columnWidth: Math.min(720, page.width - 32)

    TarnEmptyState {
        objectName: "screening-not-found"
        visible: vm.body === "notfound"
        y: bar.height + 24
        width: parent.width
        icon: TarnIcons.shieldCheck
        title: page.t("not_found")
    }
    Column {
        objectName: "screening-live-connecting"
        visible: vm.body === "connecting"
        anchors.centerIn: parent
        spacing: 12
        TarnSpinner { anchors.horizontalCenter: parent.horizontalCenter; size: 28 }
        TarnLabel {
            text: page.t("connecting")
            color: TarnTokens.textSecondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    TarnEmptyState {
        objectName: "screening-live-gone"
        visible: vm.body === "gone"
        y: bar.height + 24
        width: parent.width
        icon: TarnIcons.shieldCheck
        title: page.t("live_gone")
        message: page.t("live_gone_hint")
        action: Component {
            TarnButton {
                objectName: "screening-gone-details"
                variant: "secondary"
                label: page.t("open_details")
                onClicked: ShellServices.router.push(vm.detailsRoute)
            }
        }
    }

    // The live view: header, gap note, the conversation (filling the height), the footer.
    Item {
        id: live
        visible: vm.body === "live"
        y: bar.height
        width: page.columnWidth
        x: (page.width - width) / 2
        height: page.height - bar.height

        Column {
            id: header
            objectName: "screening-header"
            width: parent.width
            topPadding: 12
            spacing: 8
            Row {
                width: parent.width
                spacing: 12
                Item {
                    width: 48; height: 48
                    Rectangle {
                        objectName: "screening-activity"
                        anchors.fill: parent
                        radius: width / 2
                        color: "transparent"
                        border.width: 2
                        border.color: TarnTokens.accent
                        opacity: vm.progress ? 1 : 0.3
                        SequentialAnimation on opacity {
                            running: vm.progress && !TarnTheme.reduceMotion
                            loops: Animation.Infinite
                            NumberAnimation { to: 0.3; duration: 700 }
                            NumberAnimation { to: 1; duration: 700 }
                        }
                    }
                    TarnAvatar { anchors.centerIn: parent; size: 40; name: whoLabel.text }
                }
                Column {
                    width: parent.width - 60
                    spacing: 2
                    TarnLabel {
                        id: whoLabel
                        objectName: "screening-who"
                        width: parent.width
                        text: vm.who !== "" ? vm.who : page.t("unknown_caller")
                        textStyle: "headline"
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    TarnLabel {
                        objectName: "screening-company"
                        visible: vm.company !== ""
                        width: parent.width
                        text: vm.company
                        color: TarnTokens.textSecondary
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
            }
            Flow {
                width: parent.width
                spacing: 6
                Repeater {
                    model: vm.badges
                    delegate: ScreeningBadge {
                        required property var modelData
                        objectName: "screening-badge-" + modelData.key
                        text: page.t(modelData.key)
                        colour: modelData.tone === "warning" ? TarnTokens.warningText
                                : modelData.tone === "danger" ? TarnTokens.dangerText : TarnTokens.textSecondary
                    }
                }
                ScreeningBadge {
                    objectName: "screening-intent"
                    visible: vm.intentKey !== ""
                    text: vm.intentKey !== "" ? Texts.t(vm.intentKey) : ""
                    colour: TarnTokens.accentText
                }
            }
            TarnLabel {
                objectName: "screening-status"
                width: parent.width
                color: TarnTokens.textSecondary
                text: page.t(vm.statusKey)
                // Announced as it changes (a live region).
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            TarnLabel {
                objectName: "screening-gap"
                visible: vm.gap
                width: parent.width
                color: TarnTokens.textSecondary
                text: page.t("gap")
            }
        }

        Flickable {
            id: lines
            objectName: "screening-lines"
            y: header.height + 8
            width: parent.width
            height: parent.height - y - footer.height - 12
            clip: true
            contentHeight: conversation.implicitHeight
            // A new line scrolls to the end; a partial line growing in place does not.
            property int seen: 0
            function toEnd() {
                const end = Math.max(0, lines.contentHeight - lines.height)
                if (TarnTheme.reduceMotion) lines.contentY = end
                else { scroll.to = end; scroll.restart() }
            }
            // After the next frame, once the new line is laid out.
            Timer { id: afterFrame; interval: 16; onTriggered: lines.toEnd() }
            NumberAnimation {
                id: scroll
                target: lines; property: "contentY"
                duration: 250; easing.type: Easing.OutCubic
            }
            Connections {
                target: vm
                function onChanged() {
                    if (vm.turnCount === lines.seen) return
                    lines.seen = vm.turnCount
                    afterFrame.restart()
                }
            }
            Column {
                id: conversation
                width: lines.width
                spacing: 8
                TarnLabel {
                    objectName: "screening-waiting"
                    visible: vm.turnCount === 0
                    width: lines.width
                    horizontalAlignment: Text.AlignHCenter
                    color: TarnTokens.textSecondary
                    text: page.t("waiting_words")
                }
                Repeater {
                model: vm.turns
                delegate: Item {
                    id: line
                    required property int index
                    required property string speaker
                    required property string whoKey
                    required property string words
                    required property bool partial
                    readonly property bool fromCaller: line.speaker === "caller"
                    objectName: "screening-line-" + index
                    width: lines.width
                    height: bubble.height
                    Accessible.role: Accessible.StaticText
                    Accessible.name: page.t(line.whoKey) + ": " + line.words
                    Rectangle {
                        id: bubble
                        x: line.fromCaller ? 0 : parent.width - width
                        width: Math.min(parent.width * 0.8, Math.max(speaker.implicitWidth, said.implicitWidth) + 24)
                        height: words.implicitHeight + 16
                        radius: 14
                        color: line.speaker === "owner" ? TarnTokens.accentSubtle
                               : line.fromCaller ? TarnTokens.surfaceElevated : TarnTokens.fill
                        Column {
                            id: words
                            x: 12; y: 8
                            width: parent.width - 24
                            spacing: 2
                            TarnLabel {
                                id: speaker
                                text: page.t(line.whoKey)
                                textStyle: "caption"
                                color: TarnTokens.textSecondary
                                Accessible.ignored: true
                            }
                            TarnLabel {
                                id: said
                                width: parent.width
                                text: line.words
                                wrapMode: Text.Wrap
                                font.italic: line.partial
                                color: line.partial ? TarnTokens.textSecondary : TarnTokens.textPrimary
                                Accessible.ignored: true
                            }
                        }
                    }
                }
                }
                Column {
                    width: lines.width
                    topPadding: 8
                    spacing: 8
                    TarnCard {
                        objectName: "screening-insight"
                        visible: vm.intentKey !== "" || vm.summary !== ""
                        width: parent.width
                        Row {
                            spacing: 8
                            width: parent.width
                            TarnIcon { code: TarnIcons.information; size: 18; color: TarnTokens.accent }
                            Column {
                                width: parent.width - 26
                                TarnLabel {
                                    objectName: "screening-wants"
                                    visible: vm.intentKey !== ""
                                    width: parent.width
                                    wrapMode: Text.Wrap
                                    text: vm.intentKey !== "" ? Texts.t("app.screening.wants", { intent: Texts.t(vm.intentKey) }) : ""
                                }
                                TarnLabel {
                                    objectName: "screening-summary"
                                    visible: vm.summary !== ""
                                    width: parent.width
                                    wrapMode: Text.Wrap
                                    color: TarnTokens.textSecondary
                                    text: vm.summary
                                }
                            }
                        }
                    }
                    Rectangle {
                        objectName: "screening-question"
                        visible: vm.asking
                        width: parent.width
                        height: visible ? question.implicitHeight + 24 : 0
                        radius: 12
                        color: TarnTokens.warningSubtle
                        border.color: TarnTokens.warning
                        Accessible.role: Accessible.Grouping
                        Accessible.name: page.t("question_title")
                        Column {
                            id: question
                            x: 12; y: 12
                            width: parent.width - 24
                            spacing: 8
                            TarnLabel {
                                width: parent.width
                                text: page.t("question_title")
                                textStyle: "title"
                                color: TarnTokens.warningText
                            }
                            TarnLabel {
                                objectName: "screening-question-text"
                                visible: vm.question !== ""
                                width: parent.width
                                wrapMode: Text.Wrap
                                text: vm.question
                            }
                            Flow {
                                width: parent.width
                                spacing: 8
                                Repeater {
                                    model: vm.options
                                    delegate: TarnChip {
                                        required property string modelData
                                        objectName: "screening-question-" + modelData
                                        label: page.t("ask_" + modelData)
                                        enabled: vm.busy === ""
                                        onTapped: vm.answer(modelData)
                                    }
                                }
                            }
                        }
                    }
                    TarnLabel {
                        objectName: "screening-outcome"
                        visible: vm.ended
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: vm.outcomeKey !== "" ? page.t(vm.outcomeKey) : ""
                    }
                }
            }
        }

        Column {
            id: footer
            y: parent.height - height - 12
            width: parent.width
            spacing: 8
            TarnButton {
                objectName: "screening-open-details"
                visible: vm.ended
                width: parent.width
                expand: true
                variant: "secondary"
                label: page.t("open_details")
                onClicked: ShellServices.router.push(vm.detailsRoute)
            }
            Row {
                id: actions
                visible: !vm.ended
                width: parent.width
                readonly property real cell: (width - 4 * 8) / 5
                spacing: 8
                Repeater {
                    model: [
                        { kind: "reply", icon: TarnIcons.message, label: "reply", on: vm.say },
                        { kind: "ask", icon: TarnIcons.keyboard, label: "ask_more", on: vm.say },
                        { kind: "forward", icon: TarnIcons.people, label: "forward", on: vm.decide },
                        { kind: "voicemail", icon: TarnIcons.voicemail, label: "voicemail", on: vm.decide },
                        { kind: "block", icon: TarnIcons.phoneOff, label: "block", on: vm.decide }
                    ]
                    delegate: Item {
                        id: action
                        required property var modelData
                        readonly property bool danger: action.modelData.kind === "block"
                        objectName: "screening-" + action.modelData.kind
                        width: actions.cell
                        height: 72
                        enabled: action.modelData.on
                        opacity: enabled ? 1 : 0.4
                        activeFocusOnTab: enabled
                        Accessible.role: Accessible.Button
                        Accessible.name: page.t(action.modelData.label)
                        Accessible.onPressAction: action.run()
                        Keys.onSpacePressed: action.run()
                        Keys.onReturnPressed: action.run()
                        function run() {
                            if (!action.enabled) return
                            switch (action.modelData.kind) {
                            case "reply": replySheet.open(); break
                            case "ask": askSheet.open(); break
                            case "forward": forwardSheet.open(); break
                            default: vm.reject(action.modelData.kind)
                            }
                        }
                        TarnFocusRing { anchors.fill: parent; visible: action.activeFocus }
                        Rectangle {
                            id: tile
                            width: 40; height: 40; radius: 12
                            anchors.horizontalCenter: parent.horizontalCenter
                            color: action.danger ? TarnTokens.dangerSubtle : TarnTokens.fill
                            TarnIcon {
                                anchors.centerIn: parent
                                visible: vm.busy !== action.modelData.kind
                                code: action.modelData.icon
                                color: action.danger ? TarnTokens.danger : TarnTokens.textPrimary
                            }
                            TarnSpinner { anchors.centerIn: parent; size: 20; visible: vm.busy === action.modelData.kind }
                        }
                        TarnLabel {
                            y: tile.height + 4
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: page.t(action.modelData.label)
                            textStyle: "caption"
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            color: action.danger ? TarnTokens.dangerText : TarnTokens.textPrimary
                        }
                        MouseArea { anchors.fill: parent; onClicked: action.run() }
                    }
                }
            }
            Rectangle {
                id: take
                objectName: "screening-answer"
                visible: !vm.ended
                width: parent.width
                height: 48
                radius: 12
                enabled: vm.decide
                opacity: enabled ? 1 : 0.4
                color: TarnTokens.success
                activeFocusOnTab: enabled
                Accessible.role: Accessible.Button
                Accessible.name: page.t("answer")
                Accessible.onPressAction: if (take.enabled) vm.take()
                Keys.onSpacePressed: if (take.enabled) vm.take()
                Keys.onReturnPressed: if (take.enabled) vm.take()
                Rectangle {
                    anchors.fill: parent
                    radius: parent.radius
                    color: "white"
                    opacity: takeArea.pressed ? 0.10 : takeArea.containsMouse ? 0.08 : take.activeFocus ? 0.10 : 0
                }
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    TarnIcon { visible: vm.busy !== "take"; code: TarnIcons.phone; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                    TarnSpinner { visible: vm.busy === "take"; size: 20; colour: "white"; anchors.verticalCenter: parent.verticalCenter }
                    TarnLabel { text: page.t("answer"); color: "white"; textStyle: "title"; anchors.verticalCenter: parent.verticalCenter }
                }
                MouseArea { id: takeArea; anchors.fill: parent; hoverEnabled: true; onClicked: vm.take() }
            }
        }
    }

    ForwardColleagueSheet { id: forwardSheet; onChosen: (extension) => vm.forward(extension) }
    ScreeningSaySheet { id: replySheet; ask: false; onDone: (reply) => vm.sayReply(false, reply.natural, reply.text) }
    ScreeningSaySheet { id: askSheet; ask: true; onDone: (reply) => vm.sayReply(true, reply.natural, reply.text) }

    // A fully rounded pill: its colour tints the background at 12 % behind its text.
    component ScreeningBadge: Rectangle {
        id: badge
        property string text: ""
        property color colour: TarnTokens.textSecondary
        width: label.implicitWidth + 16
        height: label.implicitHeight + 6
        radius: height / 2
        color: Qt.rgba(badge.colour.r, badge.colour.g, badge.colour.b, 0.12)
        Accessible.role: Accessible.StaticText
        Accessible.name: badge.text
        TarnLabel {
            id: label
            anchors.centerIn: parent
            text: badge.text
            textStyle: "overline"
            color: badge.colour
            Accessible.ignored: true
        }
    }
}
