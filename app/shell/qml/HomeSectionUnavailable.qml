import QtQuick
import Tarn.Design
import Tarn.Shell

// A home section whose feature brings no screen yet: the tab's icon and title over the
// "not available" message. `tab` is the tab's entry ({id, titleKey, icon, section}).
TarnEmptyState {
    property var tab: ({})
    titleKey: "shell-section-empty"
    icon: tab && tab.icon ? TarnIcons[tab.icon] : TarnIcons.inbox
    title: tab && tab.titleKey ? Shell.texts.text(tab.titleKey, Shell.texts.textRevision) : ""
    message: Shell.texts.text("app.shell.section_unavailable", Shell.texts.textRevision)
}
