pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Call
import Tarn.Design

// The issue tracker's customer for the caller: organizations and up to three open requests.
Column {
    id: pop
    objectName: "jira-pop"
    property CallerContextState context: null
    visible: context !== null && context.jiraShown
    height: visible ? implicitHeight : 0
    topPadding: 4
    spacing: 2

    TarnLabel {
        objectName: "jira-pop-name"
        width: pop.width
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        textStyle: "label"
        color: TarnTokens.textPrimary
        text: pop.context === null ? "" : Texts.t("app.jira_pop.title") + ": " + pop.context.jiraCustomer
    }
    Repeater {
        model: pop.context === null ? [] : pop.context.jiraOrganizations
        delegate: TarnLabel {
            required property string modelData
            objectName: "jira-pop-org"
            width: pop.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            textStyle: "caption"
            color: TarnTokens.textSecondary
            text: Texts.t("app.jira_pop.organization", { name: modelData })
        }
    }
    TarnLabel {
        objectName: pop.context !== null && pop.context.jiraIssueCount === 0 ? "jira-pop-none" : "jira-pop-open"
        width: pop.width
        horizontalAlignment: Text.AlignHCenter
        textStyle: "caption"
        color: TarnTokens.textSecondary
        text: pop.context === null ? "" : pop.context.jiraIssueCount === 0
              ? Texts.t("app.jira_pop.no_requests")
              : Texts.t("app.jira_pop.open", { count: pop.context.jiraIssueCount })
    }
    Repeater {
        model: pop.context === null ? null : pop.context.jiraIssues
        delegate: TarnLabel {
            required property string key
            required property string summary
            required property string priority
            required property string slaKey
            objectName: "jira-pop-issue-" + key
            topPadding: 4
            width: pop.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.0
            textStyle: "caption"
            color: TarnTokens.textPrimary
            text: {
                const parts = [key, summary]
                if (priority !== "") parts.push(Texts.t("app.jira_pop.priority", { priority: priority }))
                if (slaKey !== "") parts.push(Texts.t(slaKey))
                return parts.join(" · ")
            }
        }
    }
}
