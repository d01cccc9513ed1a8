pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// The call history tab: a number search (after a pause), the result bar, the direction and
// period in a filter sheet, the company's calls page by page. A call opens its detail with the
// SIP trace (beside the list when wide, in its place when narrow); an event opens its messages.
Item {
    id: page
    objectName: "admin-history-page"
    readonly property int rev: ShellServices.textRevision
    readonly property bool wide: width >= 900
    function t(key, args) { return ShellServices.text(key, page.rev, args === undefined ? {} : args) }
    function it(key) { return page.t("app.admin_insight." + key) }
    // "", "call" or "event"
    property string opened: ""
    property bool sheetOpen: false
    function iconOf(name) {
        return name === "incoming" ? TarnIcons.phoneIncoming : name === "missedIncoming" ? TarnIcons.phoneMissed
             : name === "outgoing" ? TarnIcons.phoneOutgoing : TarnIcons.phoneCall
    }
    function toneOf(result) { return result === "answered" ? "available" : "missed" }
    function options(values, keyPrefix, labelPrefix) {
        const out = []
        for (let i = 0; i < values.length; ++i)
            out.push({ value: values[i], key: keyPrefix + values[i], label: labelPrefix(values[i]) })
        return out
    }

    AdminCallHistoryState {
        id: st
        objectName: "admin-history-state"
        onToast: (key) => TarnItems.showToast(page, page.t(key), {})
        onReloaded: pull.done()
    }
    AdminCallDetailState { id: detail; objectName: "admin-call-detail-state" }
    SipEventDetailState { id: event; objectName: "admin-sip-event-state" }
    Component.onCompleted: st.start()

    Item {
        id: listSide
        width: page.wide ? Math.min(480, page.width * 0.45) : page.width
        height: page.height
        visible: page.wide || page.opened === ""
        TarnSearchField {
            id: head
            objectName: "admin-history-search"
            x: 12; y: 8
            width: parent.width - 24
            hint: page.it("history_search")
            inputKey: "admin-history-search-input"
            clearTooltip: page.t("app.settings.clear")
            onChanged: (text) => st.typeSearch(text)
            trailing: Component {
                TarnIconButton {
                    objectName: "admin-history-filters"
                    icon: TarnIcons.settings
                    tooltip: page.t("app.section_ui.filters")
                    dot: st.filtersMarked
                    Accessible.name: tooltip
                    onClicked: page.sheetOpen = true
                }
            }
            bottomView: Component {
                TarnFilterBar {
                    selected: st.result
                    options: page.options(["all", "answered", "missed", "failed"], "admin-history-result-", m => page.it("history_result_" + m))
                    onChanged: (value) => st.chooseResult(value)
                }
            }
        }
        Item {
            y: head.y + head.height + 8
            width: parent.width
            height: parent.height - y
            TarnSkeletonList { visible: st.phase === "loading"; width: parent.width; rowCount: 6 }
            TarnErrorPanel {
                visible: st.phase === "error"
                x: 12; width: parent.width - 24
                bounded: false
                panelKey: "admin-history-error"
                retryKey: "admin-history-retry"
                message: page.t(st.errorKey)
                canRetry: true
                retryLabel: page.t("app.panels.retry")
                onRetry: st.reload()
            }
            TarnEmptyState {
                visible: st.phase === "empty"
                width: parent.width; height: 220
                titleKey: "admin-history-empty"
                icon: TarnIcons.phoneCall
                title: page.it("history_none")
            }
            ListView {
                id: list
                objectName: "admin-history-list"
                visible: st.phase === "list"
                width: parent.width
                height: parent.height - more.height
                clip: true
                model: st.rows
                Accessible.role: Accessible.List
                Accessible.name: page.t("app.admin.tab_history")
                delegate: TarnListTile {
                    id: row
                    required property string callId
                    required property string rowTitle
                    required property string rowSubtitle
                    required property string iconName
                    required property string tone
                    required property string callResult
                    objectName: "admin-history-call-" + callId
                    width: ListView.view ? ListView.view.width : 0
                    title: rowTitle
                    subtitle: rowSubtitle
                    chevron: true
                    tappable: true
                    Accessible.name: rowTitle + ", " + rowSubtitle + ", " + page.it("history_result_" + callResult)
                    leading: Component { TarnIconTile { icon: page.iconOf(row.iconName); tone: row.tone } }
                    trailing: Component {
                        TarnStatusPill { text: page.it("history_result_" + row.callResult); tone: page.toneOf(row.callResult) }
                    }
                    onTapped: if (detail.open(st, callId)) page.opened = "call"
                }
            }
            Item {
                id: more
                y: parent.height - height
                width: parent.width
                height: st.hasMore && st.phase === "list" ? 64 : 0
                TarnButton {
                    objectName: "admin-history-more"
                    anchors.centerIn: parent
                    visible: more.height > 0 && !st.loadingMore
                    label: page.it("load_more")
                    variant: "secondary"
                    Accessible.name: label
                    onClicked: st.loadMore()
                }
                TarnSpinner { anchors.centerIn: parent; visible: more.height > 0 && st.loadingMore; width: 20; height: 20 }
            }
            TarnRefreshable {
                id: pull
                anchors.fill: parent
                flickable: list
                onRefresh: st.reload()
            }
        }
    }
    Rectangle {
        visible: page.wide
        x: listSide.width
        width: 0.5; height: page.height
        color: TarnTokens.border
    }
    AdminCallDetail {
        x: page.wide ? listSide.width + 1 : 0
        width: page.width - x
        height: page.height
        visible: page.opened === "call" || (page.wide && page.opened === "event")
        detail: detail
        showBack: !page.wide
        onClosed: page.opened = ""
        onEventOpened: (id) => {
            detail.openEvent(event, id)
            page.opened = "event"
        }
    }
    AdminSipEventDetail {
        anchors.fill: parent
        visible: page.opened === "event"
        event: event
        onClosed: page.opened = "call"
    }
    // The filter sheet: each choice applies at once (the list reloads behind it).
    FocusScope {
        id: sheet
        objectName: "admin-history-filter-sheet"
        anchors.fill: parent
        visible: page.sheetOpen
        focus: visible
        onVisibleChanged: if (visible) doneButton.forceActiveFocus()
        Keys.onEscapePressed: page.sheetOpen = false
        Rectangle { anchors.fill: parent; color: "#66000000"; MouseArea { anchors.fill: parent; onClicked: page.sheetOpen = false } }
        TarnSheetFrame {
            glass: true
            title: page.t("app.section_ui.filters")
            width: Math.min(560, sheet.width)
            x: (sheet.width - width) / 2
            height: naturalHeight
            y: sheet.height - height
            contentHeight: sheetColumn.implicitHeight
            MouseArea { anchors.fill: parent }
            Column {
                id: sheetColumn
                anchors.fill: parent
                spacing: 12
                TarnSectionHeading { width: parent.width; text: page.t("app.section_ui.direction") }
                TarnFilterBar {
                    width: parent.width
                    selected: st.direction
                    options: page.options(["all", "inbound", "outbound", "internal"], "admin-history-dir-", m => page.it("history_dir_" + m))
                    onChanged: (value) => st.chooseDirection(value)
                }
                TarnSectionHeading { width: parent.width; text: page.t("app.section_ui.period") }
                TarnFilterBar {
                    width: parent.width
                    selected: st.period
                    options: page.options(["today", "week", "month"], "admin-history-period-", m => page.it("period_" + m))
                    onChanged: (value) => st.choosePeriod(value)
                }
                TarnButton {
                    id: doneButton
                    objectName: "admin-history-filters-done"
                    label: page.t("app.section_ui.done")
                    Accessible.name: label
                    onClicked: page.sheetOpen = false
                }
            }
        }
    }
}
