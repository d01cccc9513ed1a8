pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Ai
import Tarn.Design

// Route "/assistant/screened/:id" (?wrong=1 opens the should-have sheet once): one screened
// call: who called, what the assistant did, its summary, call back and block, the verdict with
// the rule the server suggests from it, and the conversation.
SimplePage {
    id: page
    objectName: "screened-call"
    property var route
    readonly property string callId: page.route && page.route.params ? page.route.params.id || "" : ""
    readonly property var query: page.route && page.route.query ? page.route.query : ({})
    title: Texts.t("app.screening.detail_title")

    ScreenedCallState {
        id: st
        onNotice: (key) => TarnItems.showToast(page.parent, Texts.t(key), {})
        onShouldHaveRequested: sheet.open()
    }
    Component.onCompleted: st.start(page.callId, page.query.wrong || "")

    TarnEmptyState {
        objectName: "screened-not-found"
        visible: st.phase === "notFound"
        width: parent.width
        icon: TarnIcons.shieldCheck
        title: Texts.t("app.screening.not_found")
    }
    TarnSpinner {
        visible: st.phase === "loading"
        anchors.horizontalCenter: parent.horizontalCenter
        Accessible.name: Texts.t("app.polish.loading")
    }
    TarnEmptyState {
        objectName: "screened-detail-failed"
        visible: st.phase === "failed"
        width: parent.width
        icon: TarnIcons.warning
        title: Texts.t("app.screening.load_failed")
        action: retryButton
        Component {
            id: retryButton
            TarnButton {
                objectName: "screened-retry"
                variant: "secondary"
                label: Texts.t("app.assistant.retry")
                Accessible.name: label
                onClicked: st.retry()
            }
        }
    }

    // The header: avatar, name, number, time and length, chips.
    Row {
        visible: st.phase === "ready"
        width: parent.width
        spacing: 12
        TarnAvatar { name: st.who; size: 48 }
        Column {
            width: parent.width - 60
            spacing: 4
            TarnLabel {
                objectName: "screened-who"
                width: parent.width
                text: st.who
                textStyle: "title"
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            TarnLabel {
                objectName: "screened-number"
                visible: st.number !== ""
                text: st.number
                color: TarnTokens.textSecondary
            }
            TarnLabel {
                objectName: "screened-when"
                text: st.when
                color: TarnTokens.textSecondary
            }
            Flow {
                width: parent.width
                spacing: 6
                TarnChip {
                    objectName: "screened-intent"
                    visible: st.intentLabel !== ""
                    label: st.intentLabel
                    dense: true
                    Accessible.name: label
                }
                TarnChip {
                    objectName: "screened-outcome"
                    label: st.outcomeLabel
                    icon: screened.iconOf(st.outcomeIcon)
                    dense: true
                    Accessible.name: label
                }
                TarnChip {
                    objectName: "screened-tricked"
                    visible: st.tricked
                    label: Texts.t("app.screening.tricked")
                    dense: true
                    Accessible.name: label
                }
            }
        }
    }
    QtObject {
        id: screened
        function iconOf(name) {
            switch (name) {
            case "ring": return TarnIcons.phoneIncoming
            case "colleague": return TarnIcons.people
            case "message": return TarnIcons.message
            case "block": return TarnIcons.lock
            case "hangup": return TarnIcons.phoneOff
            case "sms": return TarnIcons.send
            case "callback": return TarnIcons.phoneOutgoing
            case "budget": return TarnIcons.clock
            default: return TarnIcons.shieldCheck
            }
        }
    }
    Rectangle {
        objectName: "screened-summary"
        visible: st.phase === "ready" && st.summary !== ""
        width: parent.width
        height: summaryRow.implicitHeight + 24
        radius: 12
        color: Qt.rgba(TarnTokens.accent.r, TarnTokens.accent.g, TarnTokens.accent.b, 0.10)
        Accessible.role: Accessible.StaticText
        Accessible.name: st.summary
        Row {
            id: summaryRow
            x: 12; y: 12
            width: parent.width - 24
            spacing: 10
            TarnIcon { code: TarnIcons.shieldCheck; size: 18; color: TarnTokens.accent }
            TarnLabel { width: parent.width - 28; text: st.summary; wrapMode: Text.Wrap; maximumLineCount: 40 }
        }
    }
    Row {
        visible: st.phase === "ready"
        width: parent.width
        spacing: 8
        TarnButton {
            objectName: "screened-call-back"
            width: (parent.width - 8) / 2
            label: Texts.t("app.screening.call_back")
            icon: TarnIcons.phone
            enabled: st.canCall
            Accessible.name: label
            onClicked: st.callBack()
        }
        TarnButton {
            objectName: "screened-block"
            width: (parent.width - 8) / 2
            variant: "secondary"
            label: Texts.t("app.screening.block")
            icon: TarnIcons.lock
            enabled: st.canCall
            Accessible.name: label
            onClicked: st.block()
        }
    }
    TarnCard {
        objectName: "screened-feedback"
        visible: st.phase === "ready"
        width: parent.width
        Column {
            width: parent.width
            spacing: 10
            TarnLabel { text: Texts.t("app.screening.feedback_title"); textStyle: "headline" }
            TarnLabel {
                objectName: "screened-verdict"
                visible: st.verdictText !== ""
                width: parent.width
                wrapMode: Text.Wrap
                maximumLineCount: 40
                text: st.verdictText
                color: TarnTokens.textSecondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Row {
                width: parent.width
                spacing: 8
                TarnButton {
                    objectName: "screened-correct"
                    width: (parent.width - 8) / 2
                    variant: st.feedback === "correct" ? "primary" : "secondary"
                    label: Texts.t("app.screening.correct")
                    icon: TarnIcons.check
                    enabled: !st.busy
                    Accessible.name: label
                    onClicked: st.sendCorrect()
                }
                TarnButton {
                    objectName: "screened-wrong"
                    width: (parent.width - 8) / 2
                    variant: st.feedback === "wrong" ? "primary" : "secondary"
                    label: Texts.t("app.screening.wrong")
                    icon: TarnIcons.close
                    enabled: !st.busy
                    Accessible.name: label
                    onClicked: sheet.open()
                }
            }
        }
    }
    TarnNotice {
        objectName: "screened-suggestion"
        visible: st.phase === "ready" && st.suggestionText !== ""
        width: parent.width
        tone: "info"
        title: Texts.t("app.screening.suggest_title")
        message: st.suggestionText
        action: st.ruleAdded ? null : addRule
        Component {
            id: addRule
            TarnButton {
                objectName: "screened-add-rule"
                size: "small"
                label: Texts.t("app.screening.suggest_add")
                enabled: !st.busy
                Accessible.name: label
                onClicked: st.addSuggestedRule()
            }
        }
    }
    TarnLabel {
        visible: st.phase === "ready"
        text: Texts.t("app.screening.conversation")
        textStyle: "headline"
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    TarnLabel {
        objectName: "screened-no-transcript"
        visible: st.phase === "ready" && turns.count === 0
        text: Texts.t("app.screening.no_transcript")
        color: TarnTokens.textSecondary
    }
    Repeater {
        id: turns
        model: st.phase === "ready" ? st.transcript : null
        delegate: Item {
            id: turn
            required property int index
            required property string speaker
            required property string label
            required property string words
            readonly property bool mine: turn.speaker !== "caller"
            objectName: "screened-turn-" + index
            width: parent ? parent.width : 0
            height: bubble.height
            Accessible.role: Accessible.StaticText
            Accessible.name: turn.label + ", " + turn.words
            Rectangle {
                id: bubble
                readonly property real maxWidth: turn.width * 0.8
                width: Math.min(maxWidth, Math.max(said.implicitWidth, who.implicitWidth) + 24)
                height: who.implicitHeight + said.implicitHeight + 20
                x: turn.mine ? turn.width - width : 0
                radius: 12
                color: turn.speaker === "owner"
                       ? Qt.rgba(TarnTokens.accent.r, TarnTokens.accent.g, TarnTokens.accent.b, 0.22)
                       : turn.speaker === "assistant"
                         ? Qt.rgba(TarnTokens.accent.r, TarnTokens.accent.g, TarnTokens.accent.b, 0.10)
                         : TarnTokens.surface
                TarnLabel {
                    id: who
                    x: 12; y: 8
                    text: turn.label
                    textStyle: "caption"
                    color: TarnTokens.textSecondary
                }
                TarnLabel {
                    id: said
                    x: 12; y: who.y + who.implicitHeight + 4
                    width: bubble.maxWidth - 24
                    text: turn.words
                    wrapMode: Text.Wrap
                    maximumLineCount: 40
                }
            }
        }
    }

    // The should-have sheet: an action or skip sends "wrong"; closing it sends nothing.
    B.Popup {
        id: sheet
        objectName: "screened-should-sheet"
        parent: T.Overlay.overlay
        width: parent ? Math.min(parent.width, 560) : 420
        height: parent ? parent.height * 0.5625 : 400
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? parent.height - height : 0
        modal: true; focus: true; padding: 16
        closePolicy: B.Popup.CloseOnEscape | B.Popup.CloseOnPressOutside
        background: Rectangle { color: TarnTokens.background; border.color: TarnTokens.border; radius: 12 }
        contentItem: Column {
            spacing: 4
            TarnLabel {
                text: Texts.t("app.screening.should_have_title")
                textStyle: "headline"
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Repeater {
                model: st.shouldHave
                delegate: TarnListTile {
                    id: choice
                    required property var modelData
                    objectName: "screened-should-" + choice.modelData.action
                    width: parent ? parent.width : 0
                    title: choice.modelData.label
                    tappable: true
                    Accessible.name: title
                    onTapped: { sheet.close(); st.sendWrong(choice.modelData.action) }
                }
            }
            TarnListTile {
                objectName: "screened-should-skip"
                width: parent.width
                title: Texts.t("app.screening.should_have_skip")
                tappable: true
                Accessible.name: title
                onTapped: { sheet.close(); st.sendWrong("") }
            }
        }
    }
}
