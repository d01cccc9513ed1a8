import QtQuick
import Tarn.Design

// From which account the user works: the name and subtitle, with two or more accounts a
// control that opens the account picker (disabled during a call), else a plain label.
Item {
    id: selector
    property var accounts: null
    property bool showWithOne: false
    signal pickRequested()
    readonly property bool several: selector.accounts ? selector.accounts.count >= 2 : false
    visible: selector.accounts ? selector.accounts.count > 0 && (selector.showWithOne || selector.several) : false
    implicitWidth: row.implicitWidth + 24
    implicitHeight: visible ? 48 : 0
    objectName: selector.several ? "account-selector" : "account-label"
    enabled: !selector.several || !(selector.accounts && selector.accounts.callInProgress)
    activeFocusOnTab: selector.several && selector.enabled
    Accessible.role: selector.several ? Accessible.Button : Accessible.StaticText
    Accessible.name: selector.accounts ? selector.accounts.selectorAccessibleName : ""
    Accessible.onPressAction: if (selector.several) selector.pickRequested()
    Keys.onPressed: (e) => {
        if (selector.several && (e.key === Qt.Key_Return || e.key === Qt.Key_Enter || e.key === Qt.Key_Space)) {
            selector.pickRequested()
            e.accepted = true
        }
    }
    opacity: enabled ? 1 : 0.5
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: area.containsMouse && selector.several ? TarnTokens.surfaceElevated : "transparent"
    }
    Row {
        id: row
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        TarnIcon { code: TarnIcons.person; size: 18; color: TarnTokens.textSecondary; anchors.verticalCenter: parent.verticalCenter }
        TarnLabel {
            objectName: "account-selector-name"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, selector.width - 96)
            maximumLineCount: 2
            elide: Text.ElideRight
            wrapMode: Text.Wrap
            text: selector.accounts ? selector.accounts.selectorName
                  + (selector.accounts.selectorSubtitle !== "" ? " · " + selector.accounts.selectorSubtitle : "") : ""
        }
        TarnIcon { visible: selector.several; code: TarnIcons.chevronDown; size: 16; color: TarnTokens.textSecondary; anchors.verticalCenter: parent.verticalCenter }
        TarnBadge {
            objectName: "account-unread"
            visible: selector.accounts ? selector.accounts.unreadTotal > 0 : false
            count: selector.accounts ? selector.accounts.unreadTotal : 0
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    TarnFocusRing { offset: -2; radius: 12 }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: selector.several && selector.enabled
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: selector.pickRequested()
    }
}
