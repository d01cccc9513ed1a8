import QtQuick
import Tarn.Design
import Tarn.Shell

// Routes whose screens are not part of this build: an empty state with the way back.
SimplePage {
    id: page
    objectName: "placeholder-page"
    property var route
    title: route ? route.location : ""

    TarnEmptyState {
        width: parent.width; height: 320
        titleKey: "placeholder-empty"
        title: Shell.texts.text("app.shell.unavailable_title", page.rev)
        message: Shell.texts.text("app.shell.section_unavailable", page.rev)
    }
}
