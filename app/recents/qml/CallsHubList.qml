pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Design
import Tarn.Recents
import Tarn.Registry
import Tarn.Voicemail

// The calls tab's list: segments, the search field (toggled by the shell's search action),
// the merged history grouped by day, older pages on demand, and the loading, error, empty and
// device-only states. A row's tap calls back (only numbers that pass the check); a call's bin,
// or its row dragged from the end edge, asks first, then hides it on this device with an undo
// toast; dragged from the start edge the row calls back. The voicemail segment counts the
// new messages.
Item {
    id: hubList
    objectName: "calls-hub"
    property string initialSegment: ""
    // The split view the list is the list pane of (none beside the keypad).
    property var splitView: null
    // The home shell: its "callsSearch" action shows or hides the search field.
    property var home: null
    Connections {
        target: hubList.home ? hubList.home.actions : null
        function onChanged() {
            if (hubList.home.actions.pendingAction === "callsSearch") hub.search.toggle()
        }
    }
    // A message's tap calls its caller back; without a number to call, its detail opens.
    // A voice message opens (its player and transcript); calling back is the detail's button.
    function activateVoicemail(key) { hubList.openDetail(key) }
    // The mailbox settings page; the voicemail is read again once it closed.
    property bool refreshOnReturn: false
    function openMailboxSettings(mailboxId) {
        hubList.refreshOnReturn = ShellServices.router.push(mailboxId !== ""
                                                    ? "/voicemail/" + encodeURIComponent(mailboxId) + "/settings"
                                                    : "/voicemail/setup")
    }
    Connections {
        target: ShellServices.router
        function onLocationChanged() {
            if (hubList.refreshOnReturn && !ShellServices.router.location.startsWith("/voicemail/")) {
                hubList.refreshOnReturn = false
                hub.refresh()
            }
        }
    }
    property string openKey: ""
    readonly property string firstKey: hub.count > 0 ? hub.firstRowKey() : ""
    // Too narrow for both: the call's page over the list (back or Esc closes it).
    property string narrowKey: ""
    function openDetail(key) {
        if (!hubList.splitView || !hubList.splitView.wide) { hubList.narrowKey = key; return }
        hubList.openKey = key
        hubList.splitView.scope.openDetail(key, key.startsWith("vm:") ? vmDetailComp : detailComp)
    }
    // The first row is offered as the detail until the user opens or closes one.
    Binding { when: hubList.splitView !== null; target: hubList.splitView; property: "defaultId"; value: hubList.firstKey }
    Binding {
        when: hubList.splitView !== null
        target: hubList.splitView
        property: "defaultBuilder"
        value: hubList.firstKey === "" || !hubList.splitView || !hubList.splitView.wide ? null
             : hubList.firstKey.startsWith("vm:") ? defaultVmDetailComp : defaultDetailComp
    }
    Component {
        id: detailComp
        CallDetailPane { hub: hubList.hubState; rowKey: hubList.openKey; onCopied: hubList.toast(Texts.t("app.history.number_copied")) }
    }
    Component {
        id: vmDetailComp
        VoicemailDetailPane {
            hub: hubList.hubState
            rowKey: hubList.openKey
            onCloseRequested: if (hubList.splitView && hubList.splitView.scope) hubList.splitView.scope.closeDetail()
        }
    }
    Component {
        id: defaultDetailComp
        CallDetailPane { hub: hubList.hubState; rowKey: hubList.firstKey; onCopied: hubList.toast(Texts.t("app.history.number_copied")) }
    }
    Component {
        id: defaultVmDetailComp
        VoicemailDetailPane {
            hub: hubList.hubState
            rowKey: hubList.firstKey
            onCloseRequested: if (hubList.splitView && hubList.splitView.scope) hubList.splitView.scope.closeDetail()
        }
    }
    property alias hubState: hub
    function toast(message, options) {
        TarnItems.showToast(hubList.parent, message, options || {})
    }

    CallsHubState {
        id: hub
        onNotice: (key) => hubList.toast(Texts.t(key))
        onNoticeWith: (key, args) => hubList.toast(Texts.t(key, args))
        onRefreshed: pull.done()
    }
    Connections {
        target: hub.actions
        function onRowMenu(rowKey, choices, x, y) { rowMenu.show(rowKey, choices, x, y) }
        function onBlockRequested() { blockSheet.open() }
        function onDispositionRequested(callId) {
            dispositionSheet.active = true
            if (dispositionSheet.sheet) dispositionSheet.sheet.openFor(callId)
        }
        function onTextRequested(number) {
            textSheet.active = true
            if (textSheet.sheet) textSheet.sheet.openFor(number, "", "", null)
        }
    }
    Connections {
        target: hub.voicemail
        function onPlayFailed(text) { hubList.toast(text) }
    }
    // Blocking a caller from a row's menu or its detail (filled in by the view model).
    CallBlockSheet {
        id: blockSheet
        form: hub.actions.blockForm
        onBlocked: hubList.toast(Texts.t("app.blocklist.added"))
    }
    // The wrap-up of a queue call, from its detail: the contact centre's sheet (through the
    // registry), made at its first use.
    Loader {
        id: dispositionSheet
        // Another feature's sheet, typed loosely.
        readonly property var sheet: dispositionSheet.item
        active: false
        source: hub.actions.dispositionSheet
    }
    // A text to a caller from a row's menu: the SMS feature's sheet, made at its first use.
    Loader {
        id: textSheet
        readonly property var sheet: textSheet.item
        active: false
        source: hub.actions.smsSheet
    }
    Connections {
        target: dispositionSheet.item
        ignoreUnknownSignals: true
        function onDispositionSaved() { hubList.toast(Texts.t("app.agent.disposition_saved")) }
    }
    Component.onCompleted: hub.start(hubList.initialSegment)
    // On the calls tab: the history is read again when the app comes back to the front.
    property bool refreshOnResume: false
    Connections {
        target: Qt.application
        enabled: hubList.refreshOnResume && hubList.visible
        function onStateChanged() { if (Application.state === Qt.ApplicationActive) hub.scheduleRecentsRefresh() }
    }

    Column {
        id: head
        width: parent.width
        spacing: 8
        topPadding: 8
        TarnSegmented {
            objectName: "calls-segments"
            x: 12
            width: parent.width - 24
            selected: hub.segment
            options: [{ key: "calls-seg-all", value: "all", label: Texts.t("app.callslist.all") },
                      { key: "calls-seg-missed", value: "missed", label: Texts.t("app.callslist.missed") },
                      { key: "calls-seg-voicemail", value: "voicemail", label: Texts.t("app.hub.tab.voicemail"),
                        count: hub.voicemail.newCount >= 1 ? hub.voicemail.newCount : undefined }]
            onChanged: (value) => hub.setSegment(value)
        }
        // Made at its first showing and kept: the hub keeps its text while it is hidden.
        TarnPartSlot {
            x: 12
            width: parent.width - 24
            fillsWidth: true
            visible: hub.search.visible
            active: hub.search.visible || item !== null
            sourceComponent: Component {
                TarnSearchField {
                    objectName: "calls-search"
                    inputKey: "calls-search-input"
                    hint: Texts.t("app.polish.calls_search")
                    onChanged: (text) => hub.search.text = text
                }
            }
        }
        // Calls waiting in park orbits; "Pick up" lists them. Made only while there are some.
        TarnPartSlot {
            x: 12
            width: parent.width - 24
            fillsWidth: true
            active: hub.segment === "all" && hub.parked.count > 0
            visible: active
            sourceComponent: Component {
                Rectangle {
                    objectName: "calls-parked"
                    height: 52
                    radius: 12
                    color: TarnTokens.surface
                    TarnIcon {
                        id: parkedIcon
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        code: TarnIcons.clock
                        size: 22
                        color: TarnTokens.textSecondary
                    }
                    TarnLabel {
                        objectName: "calls-parked-text"
                        anchors.left: parkedIcon.right
                        anchors.leftMargin: 10
                        anchors.right: pickUp.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        elide: Text.ElideRight
                        text: Texts.t("app.callslist.parked", { count: hub.parked.count })
                    }
                    TarnButton {
                        id: pickUp
                        objectName: "calls-parked-pick-up"
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        variant: "secondary"
                        size: "small"
                        label: Texts.t("app.callslist.pick_up")
                        onClicked: parkedSheet.open()
                    }
                }
            }
        }
        // The messages AI agents took for the user, for a user who may read their own.
        TarnPartSlot {
            width: parent.width
            fillsWidth: true
            active: hub.segment === "voicemail" && hub.voicemail.agentMessagesShown
            visible: active
            sourceComponent: Component {
                TarnListTile {
                    objectName: "calls-agent-messages"
                    tappable: true
                    title: Texts.t("app.agentmsg.title")
                    subtitle: hub.voicemail.agentMessagesUnread >= 1 ? Texts.t("app.agentmsg.unread", { count: hub.voicemail.agentMessagesUnread }) : ""
                    leading: Component {
                        TarnIcon {
                            code: TarnIcons.message
                            size: 24
                            color: TarnTokens.textSecondary
                        }
                    }
                    onTapped: ShellServices.push("/settings/agent-messages")
                }
            }
        }
    }
    // The parked calls to pick up: a choice dials its orbit's code.
    B.Popup {
        id: parkedSheet
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 300
        modal: true
        focus: true
        padding: 0
        dim: false
        closePolicy: B.Popup.CloseOnEscape | B.Popup.CloseOnPressOutside
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        onOpened: parkedCancel.forceActiveFocus()
        contentItem: TarnDialog {
            objectName: "calls-parked-sheet"
            title: Texts.t("app.callslist.pick_up")
            content: Component {
                Column {
                    Repeater {
                        model: hub.parked.rows
                        TarnListTile {
                            id: parkedRow
                            required property int orbit
                            required property string parker
                            objectName: "calls-parked-" + parkedRow.orbit
                            width: parent ? parent.width : 0
                            tappable: true
                            title: parkedRow.parker !== "" ? parkedRow.parker : Texts.t("app.callslist.parked_call")
                            subtitle: Texts.t("app.callslist.parked_orbit", { orbit: parkedRow.orbit })
                            onTapped: {
                                parkedSheet.close()
                                hub.parked.pickUp(parkedRow.orbit)
                            }
                        }
                    }
                }
            }
            actions: [
                TarnButton {
                    id: parkedCancel
                    objectName: "calls-parked-cancel"
                    variant: "ghost"
                    size: "small"
                    label: Texts.t("app.callkeys.cancel")
                    onClicked: parkedSheet.close()
                }
            ]
        }
    }

    Item {
        id: body
        anchors.top: head.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        readonly property bool voicemail: hub.segment === "voicemail"
        // Only the shown segment's source decides: the calls' failure never hides messages, nor
        // the other way round.
        readonly property bool failed: voicemail ? hub.voicemail.failed && hub.voicemail.count === 0
                                                 : hub.errorKey !== "" && hub.count === 0 && !hub.localOnly
        readonly property bool ready: voicemail ? hub.voicemail.loaded : hub.loaded || hub.localOnly

        // The loading, error and empty states pull to refresh as the list does.
        Flickable {
            id: stateArea
            anchors.fill: parent
            visible: !rows.visible && !vmRows.visible
            contentWidth: width
            contentHeight: height
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: pull.enabled ? Flickable.DragOverBounds : Flickable.StopAtBounds
            boundsMovement: Flickable.StopAtBounds
            // The error and the loading rows, made while they show.
            TarnPartSlot {
                anchors.fill: parent
                fillsWidth: true
                fillsHeight: true
                active: body.failed
                sourceComponent: Component {
                    TarnErrorPanel {
                        objectName: "calls-error"
                        message: Texts.t(body.voicemail ? "app.polish.failed_voicemail" : "app.polish.failed_calls")
                        panelKey: "calls-error-panel"
                        retryKey: "calls-error-retry"
                        canRetry: true
                        retryLabel: Texts.t("app.hub.retry")
                        onRetry: hub.refresh()
                    }
                }
            }
            TarnPartSlot {
                anchors.fill: parent
                fillsWidth: true
                fillsHeight: true
                active: !body.failed && !body.ready
                sourceComponent: Component {
                    TarnSkeletonList {
                        objectName: "calls-skeleton"
                        rowCount: 7
                        semanticsLabel: Texts.t("app.polish.loading")
                    }
                }
            }
            TarnEmptyState {
                id: emptyState
                objectName: body.voicemail ? "calls-vm-empty" : "calls-empty"
                anchors.fill: parent
                visible: body.voicemail ? hub.voicemail.loaded && !body.failed && hub.voicemail.count === 0
                                        : !body.failed && body.ready && hub.count === 0
                readonly property bool searching: hub.search.visible && hub.search.text.trim() !== ""
                icon: emptyState.searching ? TarnIcons.search : body.voicemail ? TarnIcons.voicemail : TarnIcons.history
                title: emptyState.searching ? Texts.t("app.polish.calls_search_empty", { query: hub.search.text.trim() })
                     : body.voicemail ? Texts.t("app.callslist.voicemail_empty")
                     : hub.segment === "missed" ? Texts.t("app.callslist.empty_missed") : Texts.t("app.history.empty")
            }
        }

        // Every mailbox and folder, shared ones too, on the voicemail screen.
        TarnButton {
            id: vmMore
            objectName: "calls-vm-more"
            x: 12
            visible: body.voicemail
            height: visible ? implicitHeight : 0
            variant: "ghost"
            size: "small"
            label: Texts.t("app.callslist.vm_more")
            onClicked: ShellServices.router.push("/voicemail")
        }
        // The own mailbox's greetings, e-mail delivery and PIN; the list is read again on return.
        TarnButton {
            id: vmSettings
            objectName: "calls-vm-settings"
            anchors.left: vmMore.right
            anchors.leftMargin: 8
            // Without a mailbox of one's own: the setup page.
            visible: body.voicemail && (hub.voicemail.mailboxId !== "" || (hub.voicemail.loaded && !hub.voicemail.failed))
            variant: "ghost"
            size: "small"
            label: Texts.t("app.callslist.vm_settings")
            onClicked: hubList.openMailboxSettings(hub.voicemail.mailboxId)
        }
        ListView {
            id: vmRows
            objectName: "calls-vm-list"
            anchors.fill: parent
            anchors.topMargin: vmMore.height
            // Its rows are made only while the voicemail segment shows them, not for every calls tab.
            readonly property bool shown: body.voicemail && hub.voicemail.count > 0
            visible: vmRows.shown
            clip: true
            model: vmRows.shown ? hub.voicemail.rows : null
            activeFocusOnTab: true
            keyNavigationEnabled: true
            boundsBehavior: pull.enabled ? Flickable.DragOverBounds : Flickable.StopAtBounds
            boundsMovement: Flickable.StopAtBounds
            // Return calls back like a tap; the menu key (or Shift+F10) opens the message's menu.
            Keys.onReturnPressed: if (currentItem) hubList.activateVoicemail((currentItem as VoicemailHubRow).rowKey)
            Keys.onPressed: (e) => {
                if (!vmRows.currentItem || !(e.key === Qt.Key_Menu || (e.key === Qt.Key_F10 && (e.modifiers & Qt.ShiftModifier))))
                    return
                e.accepted = true
                const row = vmRows.currentItem as VoicemailHubRow
                const at = row.mapToItem(hubList, 56, row.height)
                rowMenu.show(row.rowKey, hub.voicemail.detailOf(row.rowKey).choices || [], at.x, at.y)
            }
            delegate: VoicemailHubRow {
                id: vmRow
                width: ListView.view.width
                heading: vmRow.firstOfDay ? hub.dayLabel(vmRow.day) : ""
                playing: hub.voicemail.playingMessageId === vmRow.messageId
                onTapped: hubList.activateVoicemail(vmRow.rowKey)
                onInfoRequested: hubList.openDetail(vmRow.rowKey)
                onPlayRequested: hub.voicemail.toggle(vmRow.rowKey, true)
                onMenuRequested: (x, y) => {
                    const at = vmRow.mapToItem(hubList, x, y)
                    rowMenu.show(vmRow.rowKey, hub.voicemail.detailOf(vmRow.rowKey).choices || [], at.x, at.y)
                }
            }
        }
        ListView {
            id: rows
            objectName: "calls-list"
            anchors.fill: parent
            visible: !body.voicemail && !body.failed && body.ready && hub.count > 0
            clip: true
            model: hub.rows
            activeFocusOnTab: true
            keyNavigationEnabled: true
            highlightFollowsCurrentItem: true
            boundsBehavior: pull.enabled ? Flickable.DragOverBounds : Flickable.StopAtBounds
            boundsMovement: Flickable.StopAtBounds
            // A message among the calls acts as in the voicemail segment.
            readonly property string currentKey: currentItem ? hub.rowKeyAt(currentIndex) : ""
            Keys.onReturnPressed: {
                if (rows.currentKey.startsWith("vm:")) hubList.activateVoicemail(rows.currentKey)
                else if (rows.currentKey !== "") hub.dialing.callBack(rows.currentKey)
            }
            Keys.onDeletePressed: if (rows.currentKey.startsWith("call:")) confirmDelete.ask(rows.currentKey, rows.currentKey.replace(/^call:/, ""))
            // The menu key (or Shift+F10) opens the current row's menu below it.
            Keys.onPressed: (e) => {
                if (!rows.currentItem || !(e.key === Qt.Key_Menu || (e.key === Qt.Key_F10 && (e.modifiers & Qt.ShiftModifier))))
                    return
                e.accepted = true
                const row = rows.currentItem
                const at = row.mapToItem(hubList, 56, row.height)
                if (rows.currentKey.startsWith("vm:"))
                    rowMenu.show(rows.currentKey, hub.voicemail.detailOf(rows.currentKey).choices || [], at.x, at.y)
                else
                    hub.actions.openRowMenu(rows.currentKey, at.x, at.y)
            }
            // Above and below the rows, scrolling with them (a header or footer of a bound file is
            // never built in Qt 6.4).
            topMargin: localOnly.height
            bottomMargin: listFooter.height
            // Made while the list shows this device's calls alone.
            TarnPartSlot {
                id: localOnly
                parent: rows.contentItem
                y: rows.originY - height
                x: 12
                width: rows.width - 24
                fillsWidth: true
                active: hub.localOnly
                sourceComponent: Component {
                    TarnNotice {
                        objectName: "calls-local-only"
                        height: implicitHeight
                        tone: "warning"
                        message: Texts.t("app.callslist.local_only")
                        action: Component {
                            TarnButton {
                                objectName: "calls-local-retry"
                                variant: "secondary"
                                size: "small"
                                label: Texts.t("app.hub.retry")
                                onClicked: hub.refresh()
                            }
                        }
                    }
                }
            }
            Item {
                id: listFooter
                parent: rows.contentItem
                y: rows.originY + rows.contentHeight
                width: rows.width
                height: more.visible || spinner.visible ? 64 : 24
                TarnButton {
                    id: more
                    objectName: "history-more"
                    anchors.centerIn: parent
                    visible: hub.hasMore && !hub.loading && hub.segment !== "voicemail"
                    variant: "secondary"
                    size: "small"
                    label: Texts.t("app.history.more")
                    onClicked: hub.loadMore()
                }
                TarnSpinner {
                    id: spinner
                    anchors.centerIn: parent
                    visible: hub.hasMore && hub.loading
                }
            }
            // The day's heading is the first row's own: Qt 6.4's list builds no section
            // delegate written in a bound file. A row is a call's or a voice message's.
            delegate: Item {
                id: hubEntry
                required property int index
                required property string rowType
                required property string rowKey
                required property string recordId
                required property string label
                required property string number
                required property string shownNumber
                required property string directionLabel
                required property string kind
                required property string timeText
                required property bool local
                required property bool canCallBack
                required property string day
                required property bool firstOfDay
                required property string summary
                required property bool labelIsNumber
                required property string spokenName
                required property string messageId
                required property string title
                required property string detail
                required property string folder
                readonly property string heading: hubEntry.firstOfDay ? hub.dayLabel(hubEntry.day) : ""
                readonly property bool shownInDetail: hubList.splitView !== null && hubList.splitView.isSelected(hubEntry.rowKey)
                readonly property bool selected: (hubEntry.ListView.isCurrentItem && rows.activeFocus) || hubEntry.shownInDetail
                width: ListView.view.width
                height: rowSlot.height
                TarnPartSlot {
                    id: rowSlot
                    width: hubEntry.width
                    fillsWidth: true
                    sourceComponent: hubEntry.rowType === "voicemail" ? messageRow : callRow
                }
                Component {
                    id: callRow
                    CallsHubRow {
                        index: hubEntry.index
                        rowKey: hubEntry.rowKey
                        recordId: hubEntry.recordId
                        label: hubEntry.label
                        number: hubEntry.number
                        shownNumber: hubEntry.shownNumber
                        directionLabel: hubEntry.directionLabel
                        kind: hubEntry.kind
                        timeText: hubEntry.timeText
                        local: hubEntry.local
                        canCallBack: hubEntry.canCallBack
                        day: hubEntry.day
                        firstOfDay: hubEntry.firstOfDay
                        summary: hubEntry.summary
                        labelIsNumber: hubEntry.labelIsNumber
                        spokenName: hubEntry.spokenName
                        heading: hubEntry.heading
                        selected: hubEntry.selected
                        shownInDetail: hubEntry.shownInDetail
                        onInfoRequested: hubList.openDetail(hubEntry.rowKey)
                        onCallBackRequested: {
                            rows.currentIndex = hubEntry.index
                            hub.hapticTick()
                            hub.dialing.callBack(hubEntry.rowKey)
                        }
                        onSwipeDeleteRequested: {
                            hub.hapticTick()
                            confirmDelete.ask(hubEntry.rowKey, hubEntry.recordId)
                        }
                        // A call without a number to call back opens its detail instead.
                        onTapped: {
                            rows.currentIndex = hubEntry.index
                            if (!hub.dialing.callBack(hubEntry.rowKey)) hubList.openDetail(hubEntry.rowKey)
                        }
                        onRemoveRequested: confirmDelete.ask(hubEntry.rowKey, hubEntry.recordId)
                        onMenuRequested: (x, y) => {
                            const at = hubEntry.mapToItem(hubList, x, y)
                            hub.actions.openRowMenu(hubEntry.rowKey, at.x, at.y)
                        }
                    }
                }
                Component {
                    id: messageRow
                    VoicemailHubRow {
                        rowKey: hubEntry.rowKey
                        messageId: hubEntry.messageId
                        title: hubEntry.title
                        detail: hubEntry.detail
                        folder: hubEntry.folder
                        timeText: hubEntry.timeText
                        day: hubEntry.day
                        firstOfDay: hubEntry.firstOfDay
                        heading: hubEntry.heading
                        selected: hubEntry.selected
                        playing: hub.voicemail.playingMessageId === hubEntry.messageId
                        onTapped: {
                            rows.currentIndex = hubEntry.index
                            hubList.activateVoicemail(hubEntry.rowKey)
                        }
                        onInfoRequested: hubList.openDetail(hubEntry.rowKey)
                        onPlayRequested: hub.voicemail.toggle(hubEntry.rowKey, true)
                        onMenuRequested: (x, y) => {
                            const at = hubEntry.mapToItem(hubList, x, y)
                            rowMenu.show(hubEntry.rowKey, hub.voicemail.detailOf(hubEntry.rowKey).choices || [], at.x, at.y)
                        }
                    }
                }
            }
        }
        // Pulling the list (or its loading, error or empty state) down reads the calls again. On
        // the calls tab only: beside the keypad, the keypad's own pull (and F5) renews the line.
        TarnRefreshable {
            id: pull
            objectName: "history-refresh"
            enabled: hubList.splitView !== null
            anchors.fill: parent
            flickable: rows.visible ? rows : vmRows.visible ? vmRows : stateArea
            onRefresh: hub.refresh()
        }
    }

    // A call's or a message's menu at the pointer (or below the row from the keyboard); the first
    // entry takes the focus, the arrows move, Esc closes.
    B.Popup {
        id: rowMenu
        property string rowKey: ""
        property var choices: []
        function show(key, list, atX, atY) {
            rowMenu.rowKey = key
            rowMenu.choices = list
            rowMenu.x = Math.max(8, Math.min(atX, hubList.width - rowMenu.width - 8))
            rowMenu.y = Math.max(8, Math.min(atY, hubList.height - rowMenu.implicitHeight - 8))
            rowMenu.open()
        }
        function choose(value) {
            const key = rowMenu.rowKey
            rowMenu.close()
            if (key.startsWith("vm:")) {
                // The transcript shows in the message's detail.
                if (value === "transcript") hubList.openDetail(key)
                hub.voicemail.action(key, value)
            } else if (value === "delete") {
                confirmDelete.ask(key, key.replace(/^call:/, ""))
            } else {
                hub.actions.rowMenuChoose(key, value)
            }
        }
        width: 240
        padding: 0
        modal: false
        focus: true
        closePolicy: B.Popup.CloseOnEscape | B.Popup.CloseOnPressOutside
        onOpened: if (menuEntries.count > 0) (menuEntries.itemAt(0) as TarnListTile).forceActiveFocus(Qt.TabFocusReason)
        background: Rectangle {
            radius: 12
            color: TarnTokens.surfaceElevated
            border.width: 0.5
            border.color: TarnTokens.border
        }
        contentItem: Column {
            id: menuColumn
            objectName: "call-row-menu"
            topPadding: 6
            bottomPadding: 6
            Repeater {
                id: menuEntries
                model: rowMenu.opened ? rowMenu.choices : []
                TarnListTile {
                    id: entry
                    required property var modelData
                    required property int index
                    objectName: entry.modelData.key !== "" ? entry.modelData.key : "call-menu-" + entry.modelData.value
                    width: rowMenu.width
                    tappable: true
                    title: entry.modelData.label
                    destructive: entry.modelData.destructive === true
                    onTapped: rowMenu.choose(entry.modelData.value)
                    Keys.onDownPressed: if (entry.index + 1 < menuEntries.count) (menuEntries.itemAt(entry.index + 1) as TarnListTile).forceActiveFocus(Qt.TabFocusReason)
                    Keys.onUpPressed: if (entry.index > 0) (menuEntries.itemAt(entry.index - 1) as TarnListTile).forceActiveFocus(Qt.BacktabFocusReason)
                }
            }
        }
    }

    // The delete asks first; only the danger button hides the call (on this device only).
    B.Popup {
        id: confirmDelete
        property string key: ""
        property string recordId: ""
        function ask(rowKey, id) { key = rowKey; recordId = id; open() }
        function confirm() {
            const key = confirmDelete.key, id = confirmDelete.recordId, model = hub
            close()
            model.hide(key)
            model.hapticTick()
            hubList.toast(Texts.t("app.history.deleted"), { "actionLabel": Texts.t("app.history.undo"),
                "actionKey": "call-undo-delete-" + id, "onAction": () => model.undoHide(key) })
        }
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 300
        modal: true
        focus: true
        padding: 0
        dim: false
        closePolicy: B.Popup.CloseOnEscape | B.Popup.CloseOnPressOutside
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        onOpened: cancelDelete.forceActiveFocus()
        contentItem: hubList.deleteDialog
    }
    // The popup's content, held by a property so that only the popup parents it.
    readonly property Item deleteDialog: TarnDialog {
        objectName: "call-delete-confirm"
        title: Texts.t("app.history.delete_title")
        content: Component {
            TarnLabel {
                text: Texts.t("app.history.delete_body")
                wrapMode: Text.Wrap
                color: TarnTokens.textSecondary
            }
        }
        actions: [
            TarnButton {
                id: cancelDelete
                objectName: "call-delete-cancel"
                variant: "ghost"
                size: "small"
                label: Texts.t("app.history.delete_cancel")
                onClicked: confirmDelete.close()
            },
            TarnButton {
                objectName: "calls-call-delete-" + confirmDelete.recordId
                variant: "danger"
                size: "small"
                label: Texts.t("app.history.delete")
                onClicked: confirmDelete.confirm()
            }
        ]
    }

    TarnPartSlot {
        objectName: "call-detail-page"
        anchors.fill: parent
        fillsWidth: true
        fillsHeight: true
        z: 2
        active: hubList.narrowKey !== "" && !(hubList.splitView !== null && hubList.splitView.wide)
        visible: active
        sourceComponent: pageComp
    }
    Component {
        id: pageComp
        Rectangle {
            color: TarnTokens.background
            // The page takes the focus, so Esc and Alt+Left close it (a window shortcut would
            // share Esc with the shell's).
            focus: true
            Component.onCompleted: forceActiveFocus()
            Keys.onPressed: (e) => {
                if (e.key === Qt.Key_Escape || (e.key === Qt.Key_Left && (e.modifiers & Qt.AltModifier))) {
                    e.accepted = true
                    hubList.narrowKey = ""
                }
            }
            Item {
                id: bar
                width: parent.width
                height: 56
                TarnIconButton {
                    objectName: "call-detail-back"
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    icon: TarnIcons.chevronLeft
                    tooltip: Texts.t("app.shell.back")
                    onClicked: hubList.narrowKey = ""
                }
                TarnLabel {
                    anchors.centerIn: parent
                    text: Texts.t(hubList.narrowKey.startsWith("vm:") ? "app.callslist.vm_details" : "app.history.details")
                    textStyle: "headline"
                }
                Rectangle { y: parent.height - 1; width: parent.width; height: 1; color: TarnTokens.border }
            }
            CallDetailPane {
                visible: !hubList.narrowKey.startsWith("vm:")
                y: bar.height
                width: parent.width
                height: parent.height - bar.height
                hub: hubList.hubState
                rowKey: visible ? hubList.narrowKey : ""
                onCopied: hubList.toast(Texts.t("app.history.number_copied"))
            }
            VoicemailDetailPane {
                visible: hubList.narrowKey.startsWith("vm:")
                y: bar.height
                width: parent.width
                height: parent.height - bar.height
                hub: hubList.hubState
                rowKey: visible ? hubList.narrowKey : ""
                onCloseRequested: hubList.narrowKey = ""
            }
        }
    }
}
