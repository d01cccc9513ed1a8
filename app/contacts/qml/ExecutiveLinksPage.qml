pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Contacts
import Tarn.Design
import Tarn.Shell

// Route "/settings/executive": the user's call screening and assistants, and the executives the
// user assists with the do-not-disturb switch where the user may change their status.
SimplePage {
    id: page
    objectName: "executive-page"
    property var route
    title: Texts.t("app.exec.title")

    ExecutiveLinksState { id: links }
    Component.onCompleted: links.start()

    TarnSkeletonList {
        objectName: "exec-loading"
        width: parent.width
        height: 4 * 56
        rowCount: 4
        visible: links.loading
        semanticsLabel: Texts.t("app.polish.loading")
    }
    TarnSection {
        width: parent.width
        visible: links.hasSettings
        header: Texts.t("app.exec.screening")
        Item {
            width: parent ? parent.width : 0
            height: 56
            TarnSegmented {
                objectName: "exec-screening"
                x: 16
                width: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter
                enabled: !links.screeningSaving
                options: [
                    { key: "exec-screening-off", value: "off", label: Texts.t("app.exec.screening_off") },
                    { key: "exec-screening-external", value: "external", label: Texts.t("app.exec.screening_external") },
                    { key: "exec-screening-all", value: "all", label: Texts.t("app.exec.screening_all") }
                ]
                selected: links.screening
                onChanged: (value) => links.setScreeningMode(value)
            }
        }
    }
    TarnSection {
        width: parent.width
        visible: links.hasSettings
        header: Texts.t("app.exec.assistants")
        Repeater {
            model: links.assistants
            delegate: TarnListTile {
                required property string userId
                required property string name
                required property string extension
                id: assistant
                objectName: "exec-assistant-" + userId
                width: parent ? parent.width : 0
                title: name
                subtitle: extension
                leading: Component {
                    PersonLinkArea {
                        objectName: "exec-assistant-link-" + assistant.userId
                        width: 40
                        height: 40
                        userId: assistant.userId
                        number: assistant.extension
                        name: assistant.name
                        TarnAvatar { size: 40; name: assistant.name }
                    }
                }
            }
        }
    }
    TarnNotice {
        objectName: "exec-settings-error"
        width: parent.width
        visible: !links.loading && links.settingsError !== ""
        tone: "warning"
        message: links.settingsError
    }
    TarnSection {
        width: parent.width
        visible: !links.loading && links.executivesError === ""
        header: Texts.t("app.exec.executives")
        TarnListTile {
            objectName: "exec-none"
            width: parent ? parent.width : 0
            visible: links.executiveCount === 0
            title: Texts.t("app.exec.none")
        }
        Repeater {
            model: links.executives
            delegate: TarnSwitchRow {
                required property string userId
                required property string name
                required property string statusName
                required property bool dnd
                required property bool canControl
                required property bool busy
                objectName: "exec-row-" + userId
                width: parent ? parent.width : 0
                title: name
                subtitle: statusName
                value: dnd
                enabled: canControl && !busy
                onChanged: (on) => links.switchDnd(userId, on)
            }
        }
    }
    TarnNotice {
        objectName: "exec-executives-error"
        width: parent.width
        visible: !links.loading && links.executivesError !== ""
        tone: "warning"
        message: links.executivesOutdated ? Texts.t("app.exec.outdated") : links.executivesError
    }
    TarnNotice {
        objectName: "exec-toast"
        width: parent.width
        visible: links.toastKey !== ""
        tone: "danger"
        message: Texts.t(links.toastKey)
    }
}
