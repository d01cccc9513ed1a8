pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Callscreen
import Tarn.Core
import Tarn.Design
import Tarn.Registry

// The call screen at "/call": the incoming-call panel for a call that rings here, else the
// body of the shown call (other calls, caller block, state line with timer and quality chip,
// media notices, the call notice, the parked notice, the controls and the media row), or the
// pending view while a dialled number waits for the line. It takes the keyboard when shown;
// single-key shortcuts act only while it has it. Every decision is the state object's.
FocusScope {
    id: page
    objectName: "call-screen"
    property var route
    readonly property var screen: callState
    readonly property bool wide: width >= 680
    readonly property bool shortWindow: height < 700
    readonly property int rev: ShellServices.textRevision + callState.rev

    CallScreenState {
        id: callState
        onKeyedToast: (message, key) => page.keyedToast(message, key)
        onCameraDenied: cameraDeniedDialog.open()
    }
    CameraDeniedDialog {
        id: cameraDeniedDialog
        message: callState.t("app.call.video.camera_denied")
        closeLabel: callState.t("app.call.close")
        settingsLabel: callState.text("app.onboarding.open_settings")
        onSettingsChosen: callState.video.openCameraSettings()
    }
    // The caller's profile photo when the directory knows the number (the stored picture wins).
    PersonAvatarState {
        id: callerPhoto
        address: callState.caller.remoteNumber
        picture: callState.caller.picture
    }
    Component.onCompleted: {
        callState.start()
        Qt.callLater(page.forceActiveFocus)
    }
    onVisibleChanged: if (visible) Qt.callLater(page.forceActiveFocus)
    Component.onDestruction: callState.end()

    function inTextField() {
        const f = page.Window.activeFocusItem
        return f instanceof TextInput || f instanceof TextEdit
    }
    function toast(message) {
        TarnItems.showToast(page.parent, message, {})
    }
    function keyedToast(message, key) {
        TarnItems.showToast(page.parent, message, { key: key })
    }
    Keys.onPressed: (e) => {
        if (callState.call.handleKey(e.text, e.key, e.modifiers, page.inTextField())) e.accepted = true
    }

    Rectangle { anchors.fill: parent; color: TarnTokens.background }

    // The pending view: the dialled number until the call exists.
    Column {
        objectName: "call-pending"
        visible: callState.dialing.shown
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 440)
        spacing: 12
        TarnLabel {
            objectName: "call-pending-number"
            width: parent.width
            text: callState.dialing.number
            textFormat: Text.PlainText
            textStyle: "headline"
            fontSize: 34
            horizontalAlignment: Text.AlignHCenter
        }
        TarnLabel {
            objectName: "call-pending-status"
            width: parent.width
            text: callState.text("app.phone.call_state.calling")
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            horizontalAlignment: Text.AlignHCenter
            color: TarnTokens.textSecondary
        }
        Item { width: 1; height: 32 }
        CallActionButton {
            objectName: "call-hangup"
            anchors.horizontalCenter: parent.horizontalCenter
            kind: "hangup"
            icon: 0xE138
            label: callState.text("app.call.hangup")
            onClicked: callState.call.hangUp()
        }
    }

    // The incoming-call panel.
    Flickable {
        id: incomingPanel
        objectName: "incoming-panel"
        visible: callState.call.hasCall && callState.call.incoming
        anchors.fill: parent
        contentHeight: Math.max(height, incomingColumn.implicitHeight)
        clip: true
        Column {
            id: incomingColumn
            x: 24
            width: incomingPanel.width - 48
            height: incomingPanel.contentHeight
            readonly property real spare: Math.max(0, height - fixedPart.implicitHeight - buttons.height - 40)
            Item { width: 1; height: incomingColumn.spare / 3 }
            Column {
                id: fixedPart
                width: parent.width
                spacing: 0
                TarnLabel {
                    objectName: "call-state"
                    width: parent.width
                    text: callState.caller.stateText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: callState.caller.stateText
                    textStyle: "label"
                    fontSize: 15
                    color: TarnTokens.textSecondary
                    horizontalAlignment: Text.AlignHCenter
                }
                Item { width: 1; height: 24 }
                RingingAvatar {
                    anchors.horizontalCenter: parent.horizontalCenter
                    objectName: "incoming-avatar"
                    size: 112
                    active: incomingPanel.visible
                    name: callState.caller.avatarName
                    image: callerPhoto.image
                }
                Item { width: 1; height: 20 }
                TarnLabel {
                    objectName: "call-party"
                    width: parent.width
                    text: callState.caller.partyName
                    textFormat: Text.PlainText
                    textStyle: "headline"
                    fontSize: 34
                    maximumLineCount: 4
                    horizontalAlignment: Text.AlignHCenter
                    Accessible.name: callState.caller.partyTooltip
                }
                TarnLabel {
                    objectName: "call-number"
                    width: parent.width
                    visible: callState.caller.numberLine !== ""
                    topPadding: 4
                    text: callState.caller.numberLine
                    textFormat: Text.PlainText
                    fontSize: 15
                    color: TarnTokens.textSecondary
                    horizontalAlignment: Text.AlignHCenter
                }
                CallerCards { width: parent.width; screen: callState; compact: true }
                // The caller's company and how often they called today.
                CallerSidePaneState {
                    id: ringContext
                    number: callState.call.incoming ? callState.caller.remoteNumber : ""
                    shownAbove: callState.caller.numberLine
                }
                TarnLabel {
                    objectName: "call-context"
                    visible: text !== ""
                    width: parent.width
                    topPadding: 4
                    text: ringContext.contextLine
                    textFormat: Text.PlainText
                    textStyle: "caption"
                    color: TarnTokens.textSecondary
                    horizontalAlignment: Text.AlignHCenter
                }
                TarnLabel {
                    objectName: "call-account"
                    visible: callState.caller.accountLine !== ""
                    width: parent.width
                    topPadding: 8
                    text: callState.caller.accountLine
                    textFormat: Text.PlainText
                    textStyle: "caption"
                    color: TarnTokens.textSecondary
                    horizontalAlignment: Text.AlignHCenter
                }
            }
            Item { width: 1; height: incomingColumn.spare * 2 / 3 }
            Row {
                id: buttons
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 48
                CallActionButton {
                    objectName: "call-decline"
                    kind: "hangup"
                    icon: 0xE138
                    label: callState.text("app.phone.decline")
                    onClicked: callState.call.decline()
                }
                CallActionButton {
                    objectName: "call-answer"
                    kind: "answer"
                    icon: TarnIcons.phone
                    label: callState.text("app.call.answer")
                    onClicked: callState.call.answer(false)
                }
                CallActionButton {
                    objectName: "call-answer-video"
                    visible: callState.call.answerWithVideo
                    kind: "answer"
                    icon: TarnIcons.video
                    label: callState.text("app.call.video.answer")
                    onClicked: callState.call.answer(true)
                }
            }
            Item { width: 1; height: 40 }
        }
    }

    // The body of a shown call that does not ring here, with the side pane's place when wide.
    Item {
        id: bodyArea
        visible: callState.call.hasCall && !callState.call.incoming
        anchors.fill: parent
        readonly property real paneWidth: page.wide ? 360 : 0
        CallScreenBody {
            id: body
            screen: callState
            shortWindow: page.shortWindow
            width: Math.min(440, parent.width - bodyArea.paneWidth)
            height: parent.height
            x: (parent.width - bodyArea.paneWidth - width) / 2
            onToast: (message) => page.toast(message)
            onKeyedToast: (message, key) => page.keyedToast(message, key)
        }
        // Who the other party is, beside the call on a wide window.
        Item {
            id: paneArea
            width: bodyArea.paneWidth
            height: parent.height
            anchors.right: parent.right
            // Repeaters rather than loaders in this file: its components are bound to it.
            Repeater {
                model: page.wide && callState.call.hasCall && !callState.call.incoming ? 1 : 0
                CallerSidePane { width: paneArea.width; height: paneArea.height; screen: callState }
            }
        }
        TarnIconButton {
            objectName: "call-minimize"
            x: 8; y: 8
            icon: TarnIcons.chevronDown
            tooltip: callState.t("app.call.minimize")
            onClicked: callState.call.minimise()
        }
    }

    // The open sheet.
    Item {
        anchors.fill: parent
        Repeater {
            model: callState.sheets.sheet !== "" ? 1 : 0
            delegate: {
                switch (callState.sheets.sheet) {
                case "transfer": return transferSheet
                case "keypad": return keypadSheet
                case "more": return moreSheet
                case "audio": return audioSheet
                case "park": return parkSheet
                case "unpark": return parkSheet
                case "move": return moveSheet
                case "add": return addSheet
                case "addKeypad": return addKeypadSheet
                }
                return null
            }
            onCountChanged: if (count === 0) page.forceActiveFocus()
        }
    }
    // The caption language sheet of the captions panel.
    Item {
        id: pickerArea
        anchors.fill: parent
        Repeater {
            model: body.captions.panelState.language.sheetOpen ? 1 : 0
            CaptionLanguagePicker { width: pickerArea.width; height: pickerArea.height; panelState: body.captions.panelState }
        }
    }
    Component { id: transferSheet; TransferSheet { screen: callState } }
    Component { id: keypadSheet; InCallKeypadSheet { screen: callState } }
    Component { id: moreSheet; CallMoreSheet { screen: callState } }
    Component { id: audioSheet; AudioOutputSheet { screen: callState } }
    Component { id: parkSheet; ParkSheet { screen: callState } }
    Component { id: moveSheet; MoveCallSheet { screen: callState } }
    Component { id: addSheet; AddCallSheet { screen: callState } }
    Component { id: addKeypadSheet; AddCallKeypadSheet { screen: callState } }
}
