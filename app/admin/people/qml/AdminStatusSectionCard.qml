pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// One status card: icon, tone dot and title, then a spinner while loading, the error's text,
// or the section's rows; with details, a chevron and a tap open them.
TarnCard {
    id: card
    property string cardId: ""
    property string cardArea: ""
    property string title: ""
    property bool company: false
    property bool system: false
    signal opened(var rows)
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, card.rev, args === undefined ? {} : args) }
    objectName: card.cardId
    activeFocusOnTab: sec.hasDetails
    Accessible.role: sec.hasDetails ? Accessible.Button : Accessible.Grouping
    Accessible.name: card.title + (sec.phase === "error" ? ", " + card.t(sec.errorKey) : "")
    Accessible.onPressAction: if (sec.hasDetails) card.opened(sec.detailRows)
    Keys.onReturnPressed: if (sec.hasDetails) card.opened(sec.detailRows)
    Keys.onSpacePressed: if (sec.hasDetails) card.opened(sec.detailRows)
    TarnFocusRing { target: card }

    AdminStatusSectionState {
        id: sec
        area: card.cardArea
        companyCerts: card.company
        systemCerts: card.system
    }
    Component.onCompleted: sec.start()

    Column {
        width: parent.width
        spacing: 8
        Item {
            width: parent.width
            height: 36
            TarnIconTile {
                id: tile
                icon: card.cardArea === "trunks" ? TarnIcons.server
                    : card.cardArea === "disk" ? TarnIcons.hardDrive
                    : card.cardArea === "certs" ? TarnIcons.shieldCheck : TarnIcons.archive
            }
            Rectangle {
                objectName: card.cardId + "-tone-" + sec.tone
                x: 44; anchors.verticalCenter: parent.verticalCenter
                width: 10; height: 10; radius: 5
                color: sec.tone === "success" ? TarnTokens.success : sec.tone === "warning" ? TarnTokens.warning
                     : sec.tone === "danger" ? TarnTokens.danger : TarnTokens.textTertiary
            }
            TarnLabel {
                x: 62; width: parent.width - x - 28
                anchors.verticalCenter: parent.verticalCenter
                text: card.title
                textStyle: "title"
                elide: Text.ElideRight
            }
            TarnIcon {
                visible: sec.hasDetails
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                code: TarnIcons.chevronRight; size: 18; color: TarnTokens.textTertiary
            }
        }
        TarnSpinner {
            visible: sec.phase === "loading"
            width: 20; height: 20
            Accessible.name: card.t("app.polish.loading")
        }
        TarnLabel {
            objectName: card.cardId + "-error"
            visible: sec.phase === "error"
            width: parent.width
            wrapMode: Text.Wrap
            text: sec.errorKey === "" ? "" : card.t(sec.errorKey)
            color: TarnTokens.dangerText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Repeater {
            model: sec.phase === "data" ? sec.rows : null
            delegate: AdminStatusRow {
                width: card.width - 2 * card.padding
            }
        }
    }
    TapHandler {
        enabled: sec.hasDetails
        onTapped: card.opened(sec.detailRows)
    }
}
