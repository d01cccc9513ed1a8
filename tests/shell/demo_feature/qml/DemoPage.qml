import QtQuick
import Tarn

// Route "/demo".
SimplePage {
    objectName: "demo-page"
    property var route
    title: Shell.text("app.demo.tab", Shell.textRevision)
}
