pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// Live location for a while: 15 minutes, 1 hour or 8 hours, each a button that hands its
// seconds to `picked`.
Row {
    id: choices
    objectName: "chat-location-live"
    signal picked(int seconds)
    spacing: 8
    topPadding: 8
    bottomPadding: 8
    Item {
        width: 40; height: 40
        TarnLabel { anchors.centerIn: parent; font.pixelSize: 22; text: "📡"; Accessible.ignored: true }
    }
    Column {
        width: choices.width - 48
        spacing: 2
        TarnLabel { width: parent.width; font.weight: Font.DemiBold; wrapMode: Text.Wrap; text: Texts.t("app.msg3v.live_share") }
        TarnLabel {
            width: parent.width
            wrapMode: Text.Wrap
            textStyle: "caption"
            color: TarnTokens.textSecondary
            text: Texts.t("app.msg3v.live_share_hint")
        }
        Item { width: 1; height: 8 }
        Flow {
            width: parent.width
            spacing: 8
            Repeater {
                model: [{ seconds: 900, key: "app.msg3v.live_15m" },
                        { seconds: 3600, key: "app.msg3v.live_1h" },
                        { seconds: 28800, key: "app.msg3v.live_8h" }]
                TarnButton {
                    required property var modelData
                    objectName: "chat-location-live-" + modelData.seconds
                    variant: "ghost"
                    size: "small"
                    label: Texts.t(modelData.key)
                    onClicked: choices.picked(modelData.seconds)
                }
            }
        }
    }
}
