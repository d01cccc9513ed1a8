pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design
import Tarn.Extensions

// Route "/settings/esims/:id": one eSIM as the list showed it, its mobile-data switch (sponsored
// eSIMs with data) and its one-time install code with the QR code to scan on the phone.
SimplePage {
    id: page
    objectName: "myesim-detail"
    property var route
    readonly property string esimId: page.route && page.route.params ? page.route.params.id || "" : ""
    title: st.title

    MyEsimDetailState {
        id: st
        onToast: (key) => TarnItems.showToast(page.parent, Texts.t(key), {})
    }
    Component.onCompleted: st.esimId = page.esimId

    component ValueRow: TarnListTile {
        property string value: ""
        width: parent ? parent.width : 0
        subtitle: value
        Accessible.name: title + ": " + value
    }

    TarnLabel {
        objectName: "myesim-missing"
        visible: st.missing
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        maximumLineCount: 8
        text: Texts.t("app.myesim.why_not_found")
    }
    Column {
        visible: st.found
        width: parent.width
        spacing: 16

        TarnSection {
            width: parent.width
            ValueRow { objectName: "myesim-kind"; title: Texts.t(st.kindKey); value: Texts.t(st.stateKey) }
            ValueRow { visible: st.number !== ""; title: Texts.t("app.myesim.number"); value: st.number }
            ValueRow { title: Texts.t("app.myesim.extension"); value: st.extensionNumber }
            ValueRow { title: Texts.t("app.myesim.iccid"); value: st.esimId }
            ValueRow {
                objectName: "myesim-seen"
                title: Texts.t("app.myesim.last_seen")
                value: Texts.t(st.lastSeenKey, { "date": st.lastSeenDate })
            }
            ValueRow { visible: st.countries !== ""; title: Texts.t("app.myesim.countries"); value: st.countries }
            ValueRow {
                objectName: "myesim-data"
                visible: st.hasData
                title: Texts.t("app.myesim.data")
                value: Texts.t("app.myesim.data_left", { "left": st.dataLeft, "total": st.dataTotal })
                       + (st.dataOn ? "" : " · " + Texts.t("app.myesim.data_off"))
            }
            ValueRow {
                objectName: "myesim-data-until"
                visible: st.hasData && st.dataUntil !== ""
                title: Texts.t("app.myesim.data_until", { "date": st.dataUntil })
            }
        }

        Column {
            visible: st.showsDataSwitch
            width: parent.width
            spacing: 8
            TarnLabel {
                width: parent.width
                maximumLineCount: 8
                color: TarnTokens.textSecondary
                text: Texts.t("app.myesim.data_switch_hint")
            }
            TarnLabel {
                objectName: "myesim-data-refused"
                visible: st.dataRefusalKey !== ""
                width: parent.width
                maximumLineCount: 8
                color: TarnTokens.dangerText
                text: st.dataRefusalKey !== "" ? Texts.t(st.dataRefusalKey) : ""
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            TarnButton {
                objectName: "myesim-data-switch"
                width: parent.width
                variant: "secondary"
                label: Texts.t(st.dataOn ? "app.myesim.data_switch_off" : "app.myesim.data_switch_on")
                loading: st.dataBusy
                enabled: !st.dataBusy
                onClicked: st.toggleData()
            }
        }

        // The install block: the code once fetched, else the refusal, else the button.
        Column {
            visible: st.hasCode
            width: parent.width
            spacing: 12
            TarnBadge { objectName: "myesim-once"; label: Texts.t("app.myesim.once_warning"); tone: "warning" }
            TarnLabel {
                objectName: "myesim-no-install"
                width: parent.width
                maximumLineCount: 8
                color: TarnTokens.textSecondary
                text: Texts.t("app.myesim.no_install_here")
            }
            Rectangle {
                width: 236; height: 236
                anchors.horizontalCenter: parent.horizontalCenter
                color: "white"
                QrCodeView {
                    objectName: "myesim-qr"
                    anchors.centerIn: parent
                    width: 220; height: 220
                    text: st.qrText
                    Accessible.role: Accessible.Graphic
                    Accessible.name: Texts.t("app.myesim.qr_hint")
                }
            }
            TarnLabel {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 8
                color: TarnTokens.textSecondary
                text: Texts.t("app.myesim.qr_hint")
            }
            TarnSection {
                width: parent.width
                header: Texts.t("app.myesim.code_title")
                TarnListTile {
                    objectName: "myesim-code"
                    width: parent ? parent.width : 0
                    title: st.activationCode
                    titleMaxLines: 3
                    Accessible.name: Texts.t("app.myesim.code_title")
                    trailing: Component {
                        TarnIconButton {
                            objectName: "myesim-copy"
                            icon: 0xE09E  // Lucide "copy"
                            tooltip: Texts.t("app.myesim.copy")
                            Accessible.name: Texts.t("app.myesim.copy")
                            onClicked: st.copyCode()
                        }
                    }
                }
                ValueRow { title: Texts.t("app.myesim.smdp"); value: st.smdpAddress }
                ValueRow { title: Texts.t("app.myesim.matching_id"); value: st.matchingId }
            }
            TarnLabel {
                width: parent.width
                maximumLineCount: 8
                color: TarnTokens.textSecondary
                text: Texts.t("app.myesim.code_hint")
            }
        }
        TarnLabel {
            objectName: "myesim-refused"
            visible: !st.hasCode && st.installRefusalKey !== ""
            width: parent.width
            maximumLineCount: 8
            text: st.installRefusalKey !== "" ? Texts.t(st.installRefusalKey) : ""
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        Column {
            visible: !st.hasCode && st.installRefusalKey === ""
            width: parent.width
            spacing: 8
            TarnLabel {
                width: parent.width
                maximumLineCount: 8
                color: TarnTokens.textSecondary
                text: Texts.t("app.myesim.get_code_hint")
            }
            TarnLabel {
                visible: st.claimUntil !== ""
                width: parent.width
                maximumLineCount: 8
                color: TarnTokens.textSecondary
                text: Texts.t("app.myesim.claim_until", { "date": st.claimUntil })
            }
            TarnButton {
                objectName: "myesim-get"
                width: parent.width
                icon: 0xE1DF  // Lucide "qr-code"
                label: Texts.t("app.myesim.get_code")
                loading: st.installBusy
                enabled: !st.installBusy
                onClicked: st.requestCode()
            }
        }

        TarnSection {
            width: parent.width
            header: Texts.t("app.myesim.steps_title")
            Repeater {
                model: 3
                delegate: TarnListTile {
                    required property int index
                    width: parent ? parent.width : 0
                    title: (index + 1) + ". " + Texts.t("app.myesim.step_" + (index + 1))
                    titleMaxLines: 3
                }
            }
        }
        TarnLabel {
            width: parent.width
            maximumLineCount: 8
            color: TarnTokens.textSecondary
            text: Texts.t("app.myesim.support")
        }
    }
}
