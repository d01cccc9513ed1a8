pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// One colleague's statuses: the one in force and why, each status with its rule lines; a tap
// makes a status current or sets it for a while; a temporary status can be ended now.
Item {
    id: page
    objectName: "admin-fwd-user"
    property string userId: ""
    property string name: ""
    property bool showBack: false
    signal closed()
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, page.rev, args === undefined ? {} : args) }
    onRevChanged: st.setTextLookup(page.t)
    Keys.onEscapePressed: page.closed()

    UserStatusPageState {
        id: st
        objectName: "admin-fwd-user-state"
        onToast: (key, args) => TarnItems.showToast(page, page.t(key, args), {})
    }
    Component.onCompleted: {
        st.setTextLookup(page.t)
        st.open(page.userId, page.name)
    }

    Row {
        id: head
        x: 12; y: 8
        width: parent.width - 24
        height: 40
        spacing: 8
        TarnIconButton {
            objectName: "admin-fwd-back"
            visible: page.showBack
            icon: TarnIcons.chevronLeft
            tooltip: page.t("app.me.back_to_me")
            Accessible.name: tooltip
            onClicked: page.closed()
        }
        TarnLabel {
            objectName: "admin-fwd-title"
            width: parent.width - 96
            anchors.verticalCenter: parent.verticalCenter
            text: page.name
            textStyle: "title"
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
        }
        TarnIconButton {
            objectName: "admin-fwd-refresh"
            icon: TarnIcons.history
            tooltip: page.t("app.admin.refresh")
            Accessible.name: tooltip
            onClicked: st.reload()
        }
    }
    Item {
        y: head.y + head.height + 8
        width: parent.width
        height: parent.height - y
        TarnSkeletonList { visible: st.phase === "loading"; width: parent.width; rowCount: 6 }
        TarnErrorPanel {
            visible: st.phase === "error"
            width: parent.width - 24; x: 12
            bounded: false
            panelKey: "admin-fwd-user-error"
            retryKey: "admin-fwd-user-retry"
            message: page.t(st.errorKey)
            canRetry: true
            retryLabel: page.t("app.panels.retry")
            onRetry: st.reload()
        }
        Flickable {
            objectName: "admin-fwd-page"
            visible: st.phase === "view"
            anchors.fill: parent
            contentHeight: column.implicitHeight + 32
            clip: true
            Column {
                id: column
                x: 12
                width: parent.width - 24
                spacing: 12
                TarnCard {
                    objectName: "admin-fwd-in-force"
                    width: parent.width
                    Accessible.role: Accessible.Grouping
                    Accessible.name: inForceLine.text + ", " + sourceLine.text
                    Column {
                        id: inForce
                        width: parent.width
                        spacing: 6
                        TarnLabel {
                            id: inForceLine
                            width: parent.width
                            wrapMode: Text.Wrap
                            maximumLineCount: 6
                            textStyle: "bodyLarge"
                            text: page.t("app.admin.fwd_in_force", {name: st.inForceName})
                        }
                        TarnLabel {
                            id: sourceLine
                            objectName: "admin-fwd-source"
                            width: parent.width
                            wrapMode: Text.Wrap
                            maximumLineCount: 6
                            color: TarnTokens.textSecondary
                            text: page.t(st.sourceKey, st.sourceArgs)
                        }
                        TarnButton {
                            objectName: "admin-fwd-end"
                            visible: st.showEnd
                            size: "small"
                            variant: "secondary"
                            loading: st.busy
                            label: page.t("app.admin.fwd_end_now")
                            Accessible.name: label
                            onClicked: st.endTemporary()
                        }
                    }
                }
                TarnSection {
                    width: parent.width
                    header: page.t("app.admin.fwd_statuses")
                    Repeater {
                        model: st.statuses
                        delegate: TarnListTile {
                            id: status
                            required property string statusId
                            required property string statusName
                            required property string rulesText
                            required property bool inForce
                            required property bool current
                            objectName: "admin-fwd-status-" + statusId
                            width: parent ? parent.width : 0
                            title: statusName
                            subtitle: rulesText
                            subtitleMaxLines: 6
                            tappable: !st.busy
                            Accessible.name: statusName + (inForce ? ", " + page.t("app.admin.fwd_in_force", {name: statusName}) : "")
                                             + (current ? ", " + page.t("app.admin.fwd_current") : "") + ", " + rulesText
                            // A filled check for the status in force, an empty circle for the others.
                            leading: Component {
                                Item {
                                    width: 22; height: 22
                                    TarnIcon {
                                        visible: status.inForce
                                        anchors.centerIn: parent
                                        code: TarnIcons.success
                                        size: 22
                                        color: TarnTokens.accent
                                    }
                                    Rectangle {
                                        visible: !status.inForce
                                        anchors.centerIn: parent
                                        width: 18; height: 18; radius: 9
                                        color: "transparent"
                                        border.width: 1.5
                                        border.color: TarnTokens.textDisabled
                                    }
                                }
                            }
                            trailing: status.current ? currentPill : null
                            Component {
                                id: currentPill
                                TarnStatusPill { text: page.t("app.admin.fwd_current"); tone: "neutral" }
                            }
                            onTapped: st.choose(status.statusId)
                        }
                    }
                }
            }
        }
    }

    // Make current, or for a while: 4 hours to 14 days.
    B.Popup {
        id: sheet
        objectName: "admin-fwd-sheet"
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 400
        modal: true
        focus: true
        padding: 0
        dim: false
        visible: st.choosing !== ""
        closePolicy: B.Popup.CloseOnEscape
        onClosed: st.answerChoice(-1)
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        TarnDialog {
            anchors.fill: parent
            title: st.choosingName
            content: Component {
                Column {
                    objectName: "admin-fwd-choices"
                    width: 300
                    Component.onCompleted: makeCurrent.forceActiveFocus()
                    Connections {
                        target: sheet
                        function onOpened() { makeCurrent.forceActiveFocus() }
                    }
                    TarnListTile {
                        id: makeCurrent
                        objectName: "admin-fwd-make-current"
                        width: 300
                        title: page.t("app.admin.fwd_make_current")
                        subtitle: page.t("app.admin.fwd_make_current_hint")
                        tappable: true
                        activeFocusOnTab: true
                        Accessible.name: title
                        leading: Component { TarnIcon { code: TarnIcons.check; size: 20; color: TarnTokens.textSecondary } }
                        Keys.onReturnPressed: st.answerChoice(0)
                        onTapped: st.answerChoice(0)
                    }
                    TarnSectionHeading { width: 300; text: page.t("app.admin.fwd_for_a_while") }
                    Repeater {
                        model: st.durations
                        delegate: TarnListTile {
                            id: choice
                            required property var modelData
                            objectName: "admin-fwd-for-" + modelData.hours
                            width: 300
                            title: page.t(modelData.key, {n: modelData.n})
                            tappable: true
                            activeFocusOnTab: true
                            Accessible.name: title
                            leading: Component { TarnIcon { code: TarnIcons.clock; size: 20; color: TarnTokens.textSecondary } }
                            Keys.onReturnPressed: st.answerChoice(choice.modelData.hours)
                            onTapped: st.answerChoice(choice.modelData.hours)
                        }
                    }
                }
            }
            actions: [
                TarnButton {
                    objectName: "admin-fwd-sheet-cancel"
                    variant: "ghost"
                    label: page.t("app.admin.cancel")
                    Accessible.name: label
                    onClicked: st.answerChoice(-1)
                }
            ]
        }
    }
}
