pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Contacts
import Tarn.Design

// Route "/settings/presence-privacy": who sees the user's status and activity. A valid choice
// is saved at once; an activity wider than the status is only shown with its notice.
SimplePage {
    id: page
    objectName: "presence-privacy-page"
    property var route
    title: Texts.t("app.privacy.title")

    PresencePrivacyState { id: privacy }
    Component.onCompleted: privacy.start()

    TarnSkeletonList {
        objectName: "privacy-loading"
        width: parent.width
        height: 6 * 56
        rowCount: 6
        visible: privacy.loading
        semanticsLabel: Texts.t("app.polish.loading")
    }
    PanelMessage {
        objectName: "privacy-load-error"
        width: parent.width
        height: 200
        visible: !privacy.loading && privacy.loadErrorKey !== ""
        message: Texts.t(privacy.loadErrorKey)
        canRetry: privacy.canRetry
        retryKey: "privacy-retry"
        onRetry: privacy.retry()
    }
    Column {
        width: parent.width
        spacing: 20
        visible: !privacy.loading && privacy.loadErrorKey === ""
        TarnLabel {
            width: parent.width
            wrapMode: Text.Wrap
            color: TarnTokens.textSecondary
            text: Texts.t("app.privacy.intro")
        }
        Repeater {
            model: ["status", "activity"]
            delegate: TarnSection {
                id: section
                required property string modelData
                width: parent.width
                header: Texts.t("app.privacy." + section.modelData)
                Repeater {
                    model: privacy.scopes
                    delegate: TarnListTile {
                        id: scopeRow
                        required property string modelData
                        readonly property bool chosen: (section.modelData === "status" ? privacy.statusScope : privacy.activityScope) === scopeRow.modelData
                        objectName: "privacy-" + section.modelData + "-" + scopeRow.modelData
                        width: parent ? parent.width : 0
                        tappable: true
                        enabled: !privacy.saving
                        title: Texts.t("app.privacy.scope." + scopeRow.modelData)
                        trailing: scopeRow.chosen ? privacyCheck : privacyBlank
                        Accessible.checkable: true
                        Accessible.checked: scopeRow.chosen
                        onTapped: privacy.choose(section.modelData, scopeRow.modelData)
                    }
                }
            }
        }
        Component { id: privacyCheck; TarnIcon { code: TarnIcons.check; size: 22; color: TarnTokens.accent } }
        Component { id: privacyBlank; Item { width: 22; height: 22 } }
        TarnLabel {
            objectName: "privacy-footnote"
            width: parent.width
            wrapMode: Text.Wrap
            textStyle: "caption"
            color: TarnTokens.textSecondary
            text: Texts.t("app.privacy.footnote")
        }
        TarnNotice {
            objectName: "privacy-error"
            width: parent.width
            visible: !privacy.valid
            tone: "danger"
            message: Texts.t("app.privacy.err.activity_wider")
        }
        TarnNotice {
            objectName: "privacy-message"
            width: parent.width
            visible: privacy.messageKey !== ""
            tone: privacy.messageKey === "app.panels.saved" ? "success" : "danger"
            message: Texts.t(privacy.messageKey)
        }
    }
}
