import QtQuick
import Tarn.Design
import Tarn.Shell

// Route "/settings", opened from the avatar in the header and the way back from every settings
// page: the signed-in account and its server, then the settings entries the features registered,
// in order.
SimplePage {
    id: page
    objectName: "settings-hub"
    property var route
    title: Texts.t("app.me.title")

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
                objectName: "settings-hub-" + entry.entryId
                width: parent ? parent.width : 0
                title: Texts.t(entry.titleKey)
                tappable: true
                chevron: true
                onTapped: Shell.push(entry.route)
            }
        }
    }
}
