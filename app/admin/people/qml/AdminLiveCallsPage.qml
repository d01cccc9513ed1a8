pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Admin
import Tarn.Auth
import Tarn.Design
import Tarn.Registry

// The live calls tab: the calls in progress, reloaded every 5 s with clocks that tick every
// second; the trunk/internal filter and a search; listen, whisper and barge on queue calls
// nobody supervises, and hang-up after a confirmation (never on an emergency call).
Item {
    id: page
    objectName: "admin-calls-page"
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, page.rev, args === undefined ? {} : args) }
    function at(key, args) { return page.t("app.admin." + key, args) }
    function options(values, keyPrefix, labelPrefix) {
        const out = []
        for (let i = 0; i < values.length; ++i)
            out.push({ value: values[i], key: keyPrefix + values[i], label: labelPrefix(values[i]) })
        return out
    }

    LiveCallsState {
        id: st
        objectName: "admin-calls-state"
        onToast: (key) => TarnItems.showToast(page, page.t(key), {})
        onReloaded: pull.done()
    }
    Component.onCompleted: {
        st.setScreen(AuthServices.stepUp, page)
        st.start()
    }

    TarnSearchField {
        id: head
        objectName: "admin-calls-search"
        x: 12; y: 8
        width: page.width - 24
        hint: page.at("calls_search")
        inputKey: "admin-calls-search-input"
        clearTooltip: page.t("app.settings.clear")
        onChanged: (text) => st.setSearch(text)
        bottomView: Component {
            TarnFilterBar {
                selected: st.filter
                options: page.options(["all", "trunk", "internal"], "admin-calls-filter-", m => page.at("calls_filter_" + m))
                onChanged: (value) => st.setFilter(value)
            }
        }
    }
    Item {
        y: head.y + head.height + 8
        width: page.width
        height: page.height - y
        TarnSkeletonList { visible: st.phase === "loading"; width: parent.width; rowCount: 6 }
        TarnErrorPanel {
            visible: st.phase === "error"
            x: 12; width: parent.width - 24
            bounded: false
            panelKey: "admin-calls-error"
            retryKey: "admin-calls-retry"
            message: page.t(st.errorKey)
            canRetry: true
            retryLabel: page.t("app.panels.retry")
            onRetry: st.reload()
        }
    Column {
        id: top
        visible: st.phase === "list" || st.phase === "empty"
            width: parent.width
            TarnLabel {
                objectName: "admin-calls-summary"
                x: 16; height: 32
                verticalAlignment: Text.AlignVCenter
                color: TarnTokens.textSecondary
                text: page.at("calls_summary", { count: st.count, trunk: st.trunkCount })
            }
            TarnEmptyState {
                visible: st.phase === "empty"
                width: parent.width
                height: visible ? 200 : 0
                titleKey: "admin-calls-empty"
                icon: TarnIcons.phoneCall
                title: page.at("calls_none")
            }
        }
        ListView {
            id: list
            objectName: "admin-calls-list"
            visible: st.phase === "list" || st.phase === "empty"
            y: top.height
            width: parent.width
            height: parent.height - y
            clip: true
            model: st.rows
            spacing: 4
            Accessible.role: Accessible.List
            Accessible.name: page.t("app.admin.tab_calls")
            delegate: Column {
                id: row
                required property string callId
                required property string iconName
                required property bool answered
                required property string rowTitle
                required property string stateKey
                required property bool trunk
                required property bool emergency
                required property string clock
                required property bool monitorable
                required property bool busy
                width: ListView.view ? ListView.view.width : 0
                spacing: 4
                TarnListTile {
                    objectName: "admin-call-" + row.callId
                    width: parent.width
                    title: row.rowTitle
                    subtitle: page.at(row.stateKey) + (row.trunk ? " · " + page.at("calls_trunk") : "")
                    Accessible.name: row.rowTitle + ", " + subtitle + ", " + row.clock
                                     + (row.emergency ? ", " + page.at("calls_emergency") : "")
                    leading: Component {
                        Item {
                            width: 36; height: 36
                            TarnIconTile {
                                icon: row.iconName === "inbound" ? TarnIcons.phoneIncoming
                                      : row.iconName === "outbound" ? TarnIcons.phoneOutgoing : TarnIcons.phoneCall
                            }
                            // The "available" dot of a call that is answered.
                            Rectangle {
                                visible: row.answered
                                width: 10; height: 10; radius: 5
                                x: 28; y: 28
                                color: TarnTokens.success
                                border.width: 1.5
                                border.color: TarnTokens.background
                            }
                        }
                    }
                    trailing: Component {
                        TarnLabel {
                            objectName: "admin-call-clock-" + row.callId
                            font.family: "monospace"
                            text: row.clock
                        }
                    }
                }
                Flow {
                    x: 64
                    width: parent.width - 76
                    spacing: 8
                    visible: row.trunk || row.emergency
                    TarnBadge { objectName: "admin-call-trunk-" + row.callId; visible: row.trunk; label: page.at("calls_trunk") }
                    TarnStatusPill {
                        objectName: "admin-call-emergency-" + row.callId
                        visible: row.emergency
                        text: page.at("calls_emergency")
                        tone: "busy"
                    }
                }
                Flow {
                    x: 64
                    width: parent.width - 76
                    spacing: 8
                    visible: !row.emergency
                    TarnSpinner { visible: row.busy; width: 20; height: 20 }
                    Repeater {
                        model: row.busy || !row.monitorable ? [] : ["listen", "whisper", "barge"]
                        delegate: TarnButton {
                            required property string modelData
                            objectName: "admin-call-" + modelData + "-" + row.callId
                            size: "small"
                            variant: "secondary"
                            label: page.at("calls_" + modelData)
                            Accessible.name: label + ", " + row.rowTitle
                            onClicked: st.monitor(row.callId, modelData)
                        }
                    }
                    TarnButton {
                        objectName: "admin-call-hangup-" + row.callId
                        visible: !row.busy
                        size: "small"
                        variant: "danger"
                        label: page.at("calls_hangup")
                        Accessible.name: label + ", " + row.rowTitle
                        onClicked: st.hangUp(row.callId)
                    }
                }
            }
        }
        TarnRefreshable {
            id: pull
            anchors.fill: parent
            flickable: list
            onRefresh: st.reload()
        }
    }

    // The hang-up question of the console's confirmation: Escape and Cancel answer no.
    B.Popup {
        objectName: "admin-confirm"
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
            title: page.at("calls_hangup_title")
            content: Component {
                TarnLabel {
                    objectName: "admin-confirm-message"
                    text: page.at("calls_hangup_message", st.confirmArgs)
                    wrapMode: Text.Wrap
                    color: TarnTokens.textSecondary
                }
            }
            actions: [
                TarnButton {
                    id: cancelButton
                    objectName: "admin-confirm-cancel"
                    variant: "ghost"
                    label: page.at("cancel")
                    Accessible.name: label
                    onClicked: st.answerConfirm(false)
                },
                TarnButton {
                    objectName: "admin-confirm-ok"
                    variant: "danger"
                    label: page.at("calls_hangup")
                    Accessible.name: label
                    onClicked: st.answerConfirm(true)
                }
            ]
        }
    }
}
