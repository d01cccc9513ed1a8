import QtQuick
import Tarn

// Route "/demo".
SimplePage {
    objectName: "demo-page"
    property var route
    title: ShellServices.text("app.demo.tab", ShellServices.textRevision)
}
