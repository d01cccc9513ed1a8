import QtQuick
import QtQuick.Controls
import Tarn.Design
import Tarn.Shell

// Route "/settings", opened from the avatar in the header and the way back from every settings
// page: the signed-in account and its server, then the settings entries the features registered,
// in order. Listed again each time the hub comes back on top, so a value changed on a page
// below it shows at once.
SimplePage {
    id: page
    objectName: "settings-hub"
    property var route
    title: Texts.t("app.me.title")
    StackView.onActivating: Shell.refreshSettings()

    TarnSection {
        width: parent.width
        TarnListTile {
            objectName: "settings-hub-account"
            width: parent ? parent.width : 0
            title: Shell.loginName
            subtitle: Shell.serverDisplay
        }
    }
    TarnSection {
        objectName: "settings-hub-entries"
        width: parent.width
        Repeater {
            model: Shell.settingsEntries
            TarnListTile {
                id: entry
                required property string entryId
                required property string titleKey
                required property string route
                required property string subtitleKey
                objectName: "settings-hub-" + entry.entryId
                width: parent ? parent.width : 0
                title: Texts.t(entry.titleKey)
                subtitle: entry.subtitleKey !== "" ? Texts.t(entry.subtitleKey) : ""
                tappable: true
                chevron: true
                onTapped: Shell.push(entry.route)
            }
        }
    }
}
