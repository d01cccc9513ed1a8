import QtQuick
import Tarn.Call
import Tarn.Design
import Tarn.Registry

// The CRM's contact for the caller: name and company, where the record comes from, and a button
// that opens it in the CRM.
Column {
    id: pop
    objectName: "crm-pop"
    property CallerContextState context: null
    visible: context !== null && context.crmShown
    height: visible ? implicitHeight : 0
    topPadding: 4
    spacing: 2

    TarnLabel {
        objectName: "crm-pop-name"
        visible: pop.context !== null && pop.context.crmName !== ""
        width: pop.width
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        textStyle: "label"
        color: TarnTokens.textPrimary
        text: pop.context === null ? "" : pop.context.crmName + (pop.context.crmCompany !== "" ? " · " + pop.context.crmCompany : "")
    }
    TarnLabel {
        visible: pop.context !== null && pop.context.crmName !== ""
        width: pop.width
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        textStyle: "caption"
        color: TarnTokens.textSecondary
        text: pop.context === null ? "" : Texts.t("app.crm_pop.from", {
            source: pop.context.crmSourceKey !== "" ? Texts.t(pop.context.crmSourceKey) : pop.context.crmSource })
    }
    TarnButton {
        objectName: "crm-pop-open"
        visible: pop.context !== null && pop.context.crmButtonUrl !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        variant: "ghost"
        size: "small"
        label: Texts.t("app.crm_pop.open")
        onClicked: ShellServices.openExternalLink(pop.context.crmButtonUrl)
    }
}
