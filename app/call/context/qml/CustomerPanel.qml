import QtQuick
import Tarn.Call
import Tarn.Design

// What the server remembers of the customer behind the number: a summary, the mood of the last
// contact, what is still open and when they last got in touch.
Column {
    id: panel
    objectName: "customer-panel"
    property CallerContextState context: null
    visible: context !== null && context.customerShown
    height: visible ? implicitHeight : 0
    topPadding: 4
    spacing: 2

    TarnLabel {
        width: panel.width
        horizontalAlignment: Text.AlignHCenter
        textStyle: "label"
        color: TarnTokens.textPrimary
        text: Texts.t("app.customer.panel_title")
    }
    TarnLabel {
        objectName: "customer-panel-memory"
        visible: panel.context !== null && panel.context.customerSummary !== ""
        width: panel.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 6
        elide: Text.ElideRight
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.0
        textStyle: "caption"
        color: TarnTokens.textSecondary
        text: panel.context === null ? "" : panel.context.customerSummary
    }
    TarnLabel {
        objectName: "customer-panel-mood"
        visible: panel.context !== null && panel.context.customerNegative
        width: panel.width
        horizontalAlignment: Text.AlignHCenter
        textStyle: "caption"
        color: TarnTokens.dangerText
        text: Texts.t("app.customer.mood_negative")
    }
    TarnLabel {
        objectName: "customer-panel-open"
        visible: panel.context !== null && panel.context.customerOpenItems.length > 0
        width: panel.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 4
        elide: Text.ElideRight
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.0
        textStyle: "caption"
        color: TarnTokens.textSecondary
        text: panel.context === null ? "" : Texts.t("app.customer.open_items") + ": " + panel.context.customerOpenItemsLine
    }
    TarnLabel {
        objectName: "customer-panel-last"
        visible: panel.context !== null && panel.context.customerLastContacts.length > 0
        width: panel.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textStyle: "caption"
        color: TarnTokens.textSecondary
        text: {
            if (panel.context === null) return ""
            const labels = panel.context.customerLastContacts.map(c =>
                Texts.t(c.isCall ? "app.customer.call" : "app.customer.message") + " " + c.date)
            return Texts.t("app.customer.last_contacts") + ": " + labels.join(", ")
        }
    }
}
