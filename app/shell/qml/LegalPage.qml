pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Shell

// Route "/settings/licences": the open-source notices of the libraries this build ships with.
SimplePage {
    id: page
    objectName: "legal-page"
    property var route
    title: Shell.texts.text("app.settings.about.licences", page.rev)

    TarnLabel {
        width: parent.width
        maximumLineCount: 4
        text: Shell.texts.text("app.settings.about.licences_hint", page.rev)
        color: TarnTokens.textSecondary
    }
    Repeater {
        model: [
            "Qt 6 — LGPL-3.0", "QCoro — MIT", "OpenSSL 3 — Apache-2.0", "ICU — Unicode-3.0",
            "libphonenumber — Apache-2.0", "GStreamer — LGPL-2.1", "libnice — MPL-1.1 / LGPL-2.1",
            "Opus — BSD-3-Clause", "libqrencode — LGPL-2.1", "ZXing-cpp — Apache-2.0",
            "QtKeychain — BSD-3-Clause", "IBM Plex Sans — OFL-1.1", "Lucide icons — ISC"]
        TarnLabel {
            id: licence
            required property int index
            required property string modelData
            objectName: "licence-" + licence.index
            width: parent.width
            text: licence.modelData
        }
    }
}
