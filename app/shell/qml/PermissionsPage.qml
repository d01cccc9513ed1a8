pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Platform

// Route "/onboarding/permissions": what this desktop answers for each permission the app
// uses, and the way on. A signed-in user is kept here while the onboarding is due; Continue
// ends it and goes home. The answers are asked again when the window comes back (the
// state's lifecycle observer).
SimplePage {
    id: page
    objectName: "permissions-page"
    property var route
    readonly property var panel: stateHost.state
    title: Texts.t("app.onboarding.permissions.title")

    ScreenStateHost { id: stateHost; screen: "PermissionsPanel" }
    Timer { id: focusLater; interval: 0; onTriggered: done.forceActiveFocus() }
    Component.onCompleted: focusLater.restart()

    TarnLabel {
        width: parent.width
        text: Texts.t("app.onboarding.permissions.intro")
        color: TarnTokens.textSecondary
        wrapMode: Text.Wrap
    }
    TarnSection {
        width: parent.width
        Repeater {
            model: page.panel ? page.panel.rows : null
            delegate: TarnListTile {
                id: row
                required property string permission
                required property string titleKey
                required property string status
                required property string statusKey
                required property string meaningKey
                required property string tone
                objectName: "permission-" + row.permission
                width: parent ? parent.width : 0
                title: Texts.t(row.titleKey)
                subtitle: Texts.t(row.meaningKey)
                subtitleMaxLines: 3
                tappable: true
                onTapped: page.panel.request(row.permission)
                trailing: Component {
                    TarnStatusPill { text: Texts.t(row.statusKey); tone: row.tone }
                }
            }
        }
    }
    TarnButton {
        id: done
        objectName: "permissions-continue"
        label: Texts.t("app.onboarding.permissions.continue")
        onClicked: page.panel.finish()
    }
}
