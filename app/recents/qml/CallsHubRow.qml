pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Core
import Tarn.Design
import Tarn.Registry

// One call of the calls hub: avatar, the party (red when missed), the meta line, the time
// and a bin that hides the call on this device; the first call of a day carries the day above it.
// A right click or a long press asks for the row's menu, where the pointer was pressed. Dragged from the start edge the row calls back (only a
// number that can be called), from the end edge it asks to delete; the call shown in the detail
// beside the list does not swipe.
Item {
    id: row
    objectName: "call-" + recordId
    required property int index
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
    // The assistant's summary of the call, shown in a bubble under the meta line ("" when none).
    required property string summary
    // The label is a phone number: one line, scaled down to fit, where a name wraps.
    required property bool labelIsNumber
    required property string spokenName
    // The day's text, shown above the first call of the day.
    property string heading: ""
    property bool selected: false
    // The call's detail shows beside the list: the row does not swipe.
    property bool shownInDetail: false
    signal tapped()
    signal callBackRequested()
    signal removeRequested()
    // Dragged from the end edge: the delete, after a haptic tick.
    signal swipeDeleteRequested()
    signal infoRequested()
    // A right click: the row's menu at (x, y) of the row.
    signal menuRequested(real x, real y)
    function remove() { row.removeRequested() }
    height: swipe.y + swipe.height

    TarnLabel {
        objectName: "call-day-" + row.recordId
        visible: row.heading !== ""
        x: 16
        width: row.width - 32
        height: visible ? 32 : 0
        verticalAlignment: Text.AlignBottom
        textStyle: "caption"
        color: TarnTokens.textSecondary
        text: row.heading
    }
    TarnSwipeActions {
        id: swipe
        objectName: "call-swipe-" + row.recordId
        y: row.heading !== "" ? 32 : 0
        width: row.width
        startAction: row.canCallBack && !row.shownInDetail
                     ? { "icon": TarnIcons.phone, "label": ShellServices.text("app.history.call_back", ShellServices.textRevision), "colour": TarnTokens.success }
                     : null
        endAction: !row.shownInDetail
                   ? { "icon": TarnIcons.trash, "label": ShellServices.text("app.history.delete", ShellServices.textRevision), "colour": TarnTokens.danger }
                   : null
        onStartTriggered: row.callBackRequested()
        onEndTriggered: row.swipeDeleteRequested()
        Accessible.name: row.spokenName
        Accessible.onPressAction: row.tapped()
        Item {
            id: call
            width: swipe.width
            height: Math.max(64, texts.implicitHeight + 16)

            Rectangle {
                anchors.fill: parent
                color: row.selected || area.containsMouse ? TarnTokens.fillHover : "transparent"
            }
            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                cursorShape: row.canCallBack ? Qt.PointingHandCursor : Qt.ArrowCursor
                // Where the last press was, for the menu of a long press (none before any press).
                property point pressedAt: Qt.point(0, 0)
                onPressed: (mouse) => area.pressedAt = Qt.point(mouse.x, mouse.y)
                onPressAndHold: row.menuRequested(area.pressedAt.x, swipe.y + area.pressedAt.y)
                onClicked: (mouse) => {
                    if (mouse.button === Qt.RightButton) row.menuRequested(mouse.x, swipe.y + mouse.y)
                    else row.tapped()
                }
            }
            Item {
                id: avatar
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 44
                readonly property bool named: row.label !== row.shownNumber
                // A colleague's number shows their profile photo.
                PersonAvatar {
                    objectName: "call-avatar-" + row.recordId
                    visible: avatar.named
                    size: 44
                    name: avatar.named ? row.label : ""
                    address: row.number
                }
                NamelessCallerAvatar {
                    objectName: "call-nameless-" + row.recordId
                    visible: !avatar.named
                }
                // The avatar opens the call's detail.
                MouseArea {
                    objectName: "call-person-" + row.recordId
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: row.infoRequested()
                }
            }
            Column {
                id: texts
                anchors.left: avatar.right
                anchors.leftMargin: 12
                anchors.right: time.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                // A number is never wrapped, made smaller to fit; a name wraps to six lines.
                TarnLabel {
                    objectName: "call-title-" + row.recordId
                    width: parent.width
                    text: row.label
                    textFormat: Text.PlainText
                    wrapMode: row.labelIsNumber ? Text.NoWrap : Text.Wrap
                    elide: row.labelIsNumber ? Text.ElideNone : Text.ElideRight
                    maximumLineCount: row.labelIsNumber ? 2 : 6
                    fontSizeMode: row.labelIsNumber ? Text.HorizontalFit : Text.FixedSize
                    minimumPixelSize: 8
                    verticalAlignment: Text.AlignVCenter
                    // A missed call stands out.
                    weightOverride: row.kind === "missed" ? 600 : 400
                    color: row.kind === "missed" ? TarnTokens.dangerText : TarnTokens.textPrimary
                }
                Row {
                    width: parent.width
                    spacing: 4
                    TarnIcon {
                        id: metaIcon
                        objectName: "call-meta-icon-" + row.recordId
                        y: 1
                        size: 16
                        code: row.kind === "out" ? TarnIcons.phoneOutgoing
                            : row.kind === "internal" ? TarnIcons.phoneCall
                            : row.kind === "missed" ? TarnIcons.phoneMissed : TarnIcons.phoneIncoming
                        color: row.kind === "missed" ? TarnTokens.dangerText : TarnTokens.textSecondary
                    }
                    TarnLabel {
                        objectName: "call-meta-" + row.recordId
                        width: parent.width - metaIcon.width - parent.spacing
                        text: row.directionLabel
                        textFormat: Text.PlainText
                        textStyle: "caption"
                        elide: Text.ElideRight
                        wrapMode: Text.Wrap
                        maximumLineCount: 6
                        color: row.kind === "missed" ? TarnTokens.dangerText : TarnTokens.textSecondary
                    }
                }
                Rectangle {
                    objectName: "calls-summary-bubble"
                    visible: row.summary !== ""
                    width: parent.width
                    height: visible ? summaryText.implicitHeight + 12 : 0
                    radius: 12
                    color: TarnTokens.surfaceElevated
                    TarnLabel {
                        id: summaryText
                        objectName: "call-summary-" + row.recordId
                        x: 10
                        y: 6
                        width: parent.width - 20
                        text: row.summary !== "" ? ShellServices.text("app.callslist.assistant", ShellServices.textRevision, { "text": row.summary }) : ""
                        textFormat: Text.PlainText
                        textStyle: "caption"
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        color: TarnTokens.textSecondary
                    }
                }
            }
            TarnLabel {
                id: time
                anchors.right: info.left
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                text: row.timeText
                textStyle: "caption"
                color: TarnTokens.textSecondary
            }
            TarnIconButton {
                id: info
                objectName: "call-info-" + row.recordId
                anchors.right: bin.left
                anchors.verticalCenter: parent.verticalCenter
                icon: TarnIcons.information
                compact: true
                tooltip: ShellServices.text("app.history.details", ShellServices.textRevision)
                onClicked: row.infoRequested()
            }
            TarnIconButton {
                id: bin
                objectName: "call-delete-" + row.recordId
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                icon: TarnIcons.trash
                compact: true
                tooltip: ShellServices.text("app.history.delete", ShellServices.textRevision)
                onClicked: row.removeRequested()
            }
        }
    }
}
