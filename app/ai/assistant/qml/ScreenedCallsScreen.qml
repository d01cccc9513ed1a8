pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tarn.Ai
import Tarn.Auth
import Tarn.Design
import Tarn.Platform
import Tarn.Registry

// Route "/assistant/screened" (?new=1 opens with the only-new filter): the calls the assistant
// screened, newest first, in pages; read-all in the title bar; a row opens its detail, and the
// list is read again on coming back.
SimplePage {
    id: page
    objectName: "screened-calls"
    property var route
    readonly property var query: page.route && page.route.query ? page.route.query : ({})
    title: Texts.t("app.screening.history_title")
    refreshKey: "screened-refresh"
    onRefreshRequested: st.refresh()
    property bool openedDetail: false
    readonly property bool onTop: page.stackItem.RouterPage.current
    onOnTopChanged: if (page.onTop && page.openedDetail) { page.openedDetail = false; st.refresh() }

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

    ScreenedCallsState {
        id: st
        onRefreshed: page.refreshDone()
        onNotice: (key) => TarnItems.showToast(page.parent, Texts.t(key), {})
    }
    Component.onCompleted: st.start(page.query["new"] || "")

    actions: [
        TarnIconButton {
            objectName: "screened-read-all"
            icon: TarnIcons.check
            tooltip: Texts.t("app.screening.read_all")
            Accessible.name: tooltip
            onClicked: st.readAll()
        }
    ]

    ApiErrorView {
        visible: st.phase === "failed"
        width: parent.width
        height: visible ? implicitHeight : 0
        failure: st.failure
        onRetried: st.refresh()
    }
    TarnSpinner {
        objectName: "screened-loading"
        visible: st.phase === "loading"
        anchors.horizontalCenter: parent.horizontalCenter
        Accessible.name: Texts.t("app.polish.loading")
    }
    TarnFilterChip {
        objectName: "screened-unread-only"
        visible: st.phase === "list"
        label: Texts.t("app.screening.only_new")
        selected: st.onlyNew
        icon: TarnIcons.bell
        Accessible.name: label
        onChanged: (value) => st.setOnlyNew(value)
    }
    TarnSection {
        visible: st.phase === "list" && !st.empty
        width: parent.width
        Repeater {
            model: st.rows
            delegate: TarnListTile {
                id: row
                required property string callId
                required property string caller
                required property string line
                required property string day
                required property string glyph
                required property bool unread
                required property string spoken
                objectName: "screened-" + row.callId
                width: parent ? parent.width : 0
                title: row.caller
                titleStyle: row.unread ? "headline" : "bodyLarge"
                subtitle: row.line
                tappable: true
                Accessible.name: row.spoken
                leading: Component {
                    Item {
                        width: 36; height: 36
                        Rectangle {
                            anchors.fill: parent; radius: 18
                            color: Qt.rgba(TarnTokens.accent.r, TarnTokens.accent.g, TarnTokens.accent.b, 0.14)
                        }
                        TarnIcon { anchors.centerIn: parent; code: page.iconOf(row.glyph); size: 18; color: TarnTokens.accent }
                        Rectangle {
                            objectName: "screened-unread-" + row.callId
                            visible: row.unread
                            width: 10; height: 10; radius: 5
                            x: parent.width - 9; y: -1
                            color: TarnTokens.accent
                            border.color: TarnTokens.background; border.width: 2
                        }
                    }
                }
                trailing: Component {
                    TarnLabel { text: row.day; color: TarnTokens.textSecondary; textStyle: "caption" }
                }
                onTapped: {
                    const to = st.routeOf(row.callId)
                    if (to === "") return
                    page.openedDetail = true
                    ShellServices.router.push(to)
                }
            }
        }
    }
    TarnEmptyState {
        objectName: "screened-empty"
        visible: st.phase === "list" && st.empty
        width: parent.width
        icon: TarnIcons.shieldCheck
        title: Texts.t(st.onlyNew ? "app.screening.history_empty_new" : "app.screening.history_empty")
        message: Texts.t("app.screening.history_empty_hint")
    }
    TarnSpinner {
        visible: st.phase === "list" && st.hasMore && st.loadingMore
        anchors.horizontalCenter: parent.horizontalCenter
        Accessible.name: Texts.t("app.polish.loading")
    }
    TarnButton {
        objectName: "screened-more"
        visible: st.phase === "list" && st.hasMore && !st.loadingMore
        anchors.horizontalCenter: parent.horizontalCenter
        variant: "secondary"
        label: Texts.t("app.screening.more_calls")
        Accessible.name: label
        onClicked: st.loadMore()
    }
}
