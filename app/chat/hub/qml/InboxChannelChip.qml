import QtQuick
import Tarn.Design

// The channel of a customer conversation as a small coloured label ("WA", "TG", …).
Rectangle {
    id: chip
    property string kind: ""
    readonly property var labels: ({ "sms": "SMS", "whatsapp": "WA", "telegram": "TG", "messenger": "FB",
                                     "live_chat": "WEB", "team_chat": "TC" })
    readonly property var colours: ({ "sms": "#2f7d4f", "whatsapp": "#1f8f4e", "telegram": "#2a7fbf",
                                      "messenger": "#5b5fd6", "live_chat": "#b5651d", "team_chat": "#6b6b6b" })
    readonly property bool known: chip.labels[chip.kind] !== undefined
    objectName: "inbox-channel-" + chip.kind
    implicitWidth: label.implicitWidth + 10
    implicitHeight: 20
    radius: 4
    color: chip.known ? chip.colours[chip.kind] : TarnTokens.textSecondary
    Accessible.role: Accessible.StaticText
    Accessible.name: Texts.t(chip.known ? "app.inbox.channel." + chip.kind : "app.inbox.channel.other")
    TarnLabel {
        id: label
        anchors.centerIn: parent
        textStyle: "caption"
        color: "white"
        text: chip.known ? chip.labels[chip.kind] : "?"
    }
}
