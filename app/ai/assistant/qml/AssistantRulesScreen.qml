pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tarn.Ai
import Tarn.Design

// Route "/assistant/rules": the screening rules in the order the server applies them. A rule is
// switched off, swiped or deleted away, moved by dragging its handle or by Ctrl+Up/Down, and
// added from the sheet; nothing is sent until Save.
SimplePage {
    id: page
    objectName: "assistant-rules"
    property var route
    title: Texts.t("app.assistant.rules_title")

    AssistantRulesState {
        id: st
        onNotice: (key) => TarnItems.showToast(page.parent, Texts.t(key), {})
    }
    Component.onCompleted: st.load()

    actions: [
        TarnButton {
            objectName: "assistant-rules-save"
            variant: "ghost"
            size: "small"
            label: Texts.t("app.assistant.save")
            enabled: st.canSave
            loading: st.saving
            Accessible.name: label
            onClicked: st.save()
        }
    ]

    TarnEmptyState {
        objectName: "assistant-rules-failed"
        visible: st.phase === "failed"
        width: parent.width
        icon: TarnIcons.warning
        title: Texts.t("app.assistant.load_failed")
        action: retry
        Component {
            id: retry
            TarnButton {
                objectName: "assistant-rules-retry"
                variant: "ghost"
                label: Texts.t("app.assistant.retry")
                Accessible.name: label
                onClicked: st.load()
            }
        }
    }
    TarnSpinner {
        objectName: "assistant-rules-loading"
        visible: st.phase === "loading"
        anchors.horizontalCenter: parent.horizontalCenter
        Accessible.name: Texts.t("app.polish.loading")
    }
    TarnLabel {
        visible: st.phase === "ready"
        width: parent.width
        wrapMode: Text.Wrap
        maximumLineCount: 40
        text: Texts.t("app.assistant.rules_hint")
        color: TarnTokens.textSecondary
    }
    TarnLabel {
        objectName: "assistant-rules-error"
        visible: st.phase === "ready" && st.errorText !== ""
        width: parent.width
        wrapMode: Text.Wrap
        maximumLineCount: 40
        text: st.errorText
        color: TarnTokens.danger
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    TarnSection {
        id: list
        visible: st.phase === "ready"
        width: parent.width
        Repeater {
            model: st.rules
            delegate: TarnSwipeActions {
                id: rule
                required property int index
                required property string when
                required property string then
                required property bool on
                required property string dismissKey
                objectName: rule.dismissKey
                width: parent ? parent.width : 0
                endAction: ({ "icon": TarnIcons.trash, "label": Texts.t("app.assistant.rules_delete"), "colour": TarnTokens.danger })
                onEndTriggered: st.remove(rule.index)
                TarnListTile {
                    id: tile
                    objectName: "assistant-rule-" + rule.index
                    width: rule.width
                    title: rule.when
                    subtitle: rule.then
                    enabled: true
                    opacity: rule.on ? 1 : 0.55
                    tappable: true
                    // A tap or Space switches the rule on or off.
                    onTapped: st.setEnabled(rule.index, !rule.on)
                    Accessible.role: Accessible.CheckBox
                    Accessible.checkable: true
                    Accessible.checked: rule.on
                    Accessible.name: (rule.index + 1) + ", " + rule.when + ", " + rule.then
                    Keys.onPressed: (e) => {
                        if ((e.modifiers & Qt.ControlModifier) && e.key === Qt.Key_Up && rule.index > 0) {
                            st.move(rule.index, rule.index - 1); e.accepted = true
                        } else if ((e.modifiers & Qt.ControlModifier) && e.key === Qt.Key_Down && rule.index < st.count - 1) {
                            st.move(rule.index, rule.index + 1); e.accepted = true
                        } else if (e.key === Qt.Key_Delete) {
                            st.remove(rule.index); e.accepted = true
                        }
                    }
                    leading: Component {
                        Rectangle {
                            width: 28; height: 28; radius: 14
                            color: TarnTokens.fill
                            TarnLabel {
                                anchors.centerIn: parent
                                text: String(rule.index + 1)
                                textStyle: "caption"
                                color: rule.on ? TarnTokens.textPrimary : TarnTokens.textDisabled
                            }
                        }
                    }
                    trailing: Component {
                        Row {
                            spacing: 4
                            Rectangle {
                                objectName: "assistant-rule-switch-" + rule.index
                                width: 44; height: 26; radius: 13
                                anchors.verticalCenter: parent.verticalCenter
                                color: rule.on ? TarnTokens.accent : TarnTokens.fillStrong
                                Accessible.ignored: true
                                Rectangle {
                                    width: 22; height: 22; radius: 11
                                    y: 2
                                    x: rule.on ? parent.width - 24 : 2
                                    color: rule.on ? TarnTokens.onAccent : TarnTokens.borderStrong
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: st.setEnabled(rule.index, !rule.on)
                                }
                            }
                            // Drag the handle up or down; the row lands where it is dropped.
                            TarnIcon {
                                objectName: "assistant-rule-handle-" + rule.index
                                code: TarnIcons.more
                                size: 20
                                color: TarnTokens.textSecondary
                                MouseArea {
                                    anchors.fill: parent
                                    anchors.margins: -8
                                    cursorShape: Qt.SizeVerCursor
                                    preventStealing: true
                                    property real startY: 0
                                    onPressed: (m) => startY = mapToItem(list, m.x, m.y).y
                                    onReleased: (m) => {
                                        const dy = mapToItem(list, m.x, m.y).y - startY
                                        const step = Math.round(dy / Math.max(1, tile.height))
                                        const to = Math.max(0, Math.min(st.count - 1, rule.index + step))
                                        if (to !== rule.index) st.move(rule.index, to)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    Item { width: 1; height: 96 }
    TarnButton {
        objectName: "assistant-rules-add"
        visible: st.phase === "ready"
        parent: page
        anchors.right: parent.right; anchors.bottom: parent.bottom
        anchors.margins: 24
        icon: TarnIcons.plus
        label: Texts.t("app.assistant.rules_add")
        Accessible.name: label
        onClicked: sheet.open()
    }
    AssistantRuleSheet {
        id: sheet
        onBuilt: (r) => st.add(r)
    }
}
