pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Auth
import Tarn.Design
import Tarn.Platform
import Tarn.Registry

// The console's desk-phones tab: the phones this computer finds on its network (scan, listen for
// plug-and-play, a typed MAC) and, for the picked one, the claim panel. From 720 wide the list
// takes 360 and the panel the rest; narrower, a tap opens the panel over the list.
Item {
    id: page
    objectName: "lan-phones-page"
    readonly property int rev: ShellServices.textRevision
    function lt(key, args) { return ShellServices.text("app.lan_phones." + key, page.rev, args === undefined ? {} : args) }
    readonly property var s: host.state
    readonly property bool wide: width >= 720
    property bool narrowClaimOpen: false

    ScreenStateHost { id: host; screen: "LanPhoneClaimScreen" }
    // A new panel for each picked phone (its own key), in the pane when wide, over the list when narrow.
    function loadClaim() {
        const claim = page.s !== null ? page.s.claim : null
        for (const loader of [detailLoader, sheetLoader]) {
            if (claim === null) loader.source = ""
            else loader.setSource("LanPhoneClaimPanel.qml", { claim: claim, phoneKey: page.s.selectedId })
        }
    }
    Connections {
        target: page.s
        function onClaimChanged() { page.loadClaim() }
    }

    Flickable {
        id: listPane
        objectName: "lan-phones"
        width: page.wide ? 360 : page.width
        height: page.height
        contentHeight: column.height + 32
        clip: true
        B.ScrollBar.vertical: B.ScrollBar {}
        Column {
            id: column
            x: 16; y: 16
            width: listPane.width - 32
            spacing: 12
            TarnLabel { width: parent.width; wrapMode: Text.Wrap; text: page.lt("intro"); color: TarnTokens.textSecondary }
            TarnButton {
                objectName: "lan-scan"
                visible: page.s !== null && page.s.scanShown
                width: parent.width
                expand: true
                icon: TarnIcons.search
                label: page.lt("scan")
                loading: page.s !== null && page.s.scanning
                enabled: page.s !== null && !page.s.scanning
                Accessible.name: label
                onClicked: page.s.scan()
            }
            Column {
                objectName: "lan-scan-progress"
                visible: page.s !== null && page.s.scanning
                width: parent.width
                spacing: 4
                B.ProgressBar {
                    width: parent.width
                    from: 0; to: 1
                    indeterminate: page.s !== null && page.s.progress < 0
                    value: page.s !== null ? Math.max(0, page.s.progress) : 0
                    Accessible.name: progressText.text
                }
                TarnLabel {
                    id: progressText
                    width: parent.width
                    text: page.s !== null ? page.lt("scanning", page.s.progressArgs) : ""
                    color: TarnTokens.textSecondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            TarnSwitchRow {
                objectName: "lan-listen"
                visible: page.s !== null && page.s.listenShown
                width: parent.width
                title: page.lt("listen")
                subtitle: page.lt("listen_hint")
                value: page.s !== null && page.s.listenValue
                Accessible.name: title
                onChanged: (value) => page.s.listenChanged(value)
            }
            Flow {
                width: parent.width
                spacing: 8
                TarnButton {
                    objectName: "lan-enter-mac"
                    variant: "secondary"
                    label: page.lt("enter_mac")
                    Accessible.name: label
                    onClicked: macDialog.open()
                }
                TarnButton {
                    objectName: "lan-scan-label"
                    visible: cameraProbe.available
                    variant: "secondary"
                    icon: TarnIcons.camera
                    label: page.lt("scan_label")
                    Accessible.name: label
                    onClicked: labelSheet.open()
                }
            }
            TarnLabel {
                objectName: "lan-refusal"
                visible: page.s !== null && page.s.refusalKey !== ""
                width: parent.width
                wrapMode: Text.Wrap
                color: TarnTokens.dangerText
                text: page.s !== null && page.s.refusalKey !== "" ? ShellServices.text(page.s.refusalKey, page.rev) : ""
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            TarnSectionHeading {
                visible: page.s !== null && page.s.count > 0
                width: parent.width
                text: page.s !== null ? page.lt("found_count", { count: page.s.count }) : ""
            }
            TarnLabel {
                objectName: "lan-empty"
                visible: page.s !== null && page.s.count === 0
                width: parent.width
                wrapMode: Text.Wrap
                text: page.lt("empty")
                color: TarnTokens.textSecondary
            }
            Repeater {
                model: page.s !== null ? page.s.phones : null
                delegate: LanPhoneRow {
                    width: column.width
                    wide: page.wide
                    onPicked: (key) => {
                        page.s.select(key)
                        if (!page.wide) page.narrowClaimOpen = true
                    }
                }
            }
        }
    }

    Rectangle { visible: page.wide; x: 360; width: 1; height: page.height; color: TarnTokens.border }

    Item {
        id: detail
        visible: page.wide
        x: 361
        width: page.width - 361
        height: page.height
        TarnLabel {
            objectName: "lan-pick-phone"
            visible: page.s !== null && page.s.claim === null
            anchors.centerIn: parent
            text: page.lt("pick_phone")
            color: TarnTokens.textSecondary
        }
        Loader { id: detailLoader; anchors.fill: parent }
    }

    // Narrow: the panel over the list, with its title and a way back.
    Rectangle {
        objectName: "lan-claim-sheet"
        visible: !page.wide && page.narrowClaimOpen && page.s !== null && page.s.claim !== null
        anchors.fill: parent
        color: TarnTokens.background
        Row {
            id: sheetBar
            x: 8; y: 8
            spacing: 8
            TarnIconButton {
                objectName: "lan-claim-back"
                icon: TarnIcons.chevronLeft
                Accessible.name: ShellServices.text("app.me.close", page.rev)
                onClicked: page.narrowClaimOpen = false
            }
            TarnLabel { anchors.verticalCenter: parent.verticalCenter; text: page.lt("claim_title"); textStyle: "title" }
        }
        Loader {
            id: sheetLoader
            y: sheetBar.y + sheetBar.height + 8
            width: parent.width
            height: parent.height - y
        }
    }

    // Only asks whether the computer has a camera to read labels with.
    QrCameraScanner { id: cameraProbe }
    LabelScanSheet {
        id: labelSheet
        onAccepted: (text) => {
            const error = page.s.addPhoneByMac(text)
            if (error === "") {
                labelSheet.finish()
                if (!page.wide) page.narrowClaimOpen = true
            } else {
                labelSheet.refuse("app.lan_phones.label_none")
            }
        }
    }
    MacEntryDialog {
        id: macDialog
        onAccepted: (text) => {
            const error = page.s.addPhoneByMac(text)
            if (error === "") {
                macDialog.close()
                if (!page.wide) page.narrowClaimOpen = true
            } else {
                macDialog.errorKey = error
            }
        }
    }
}
