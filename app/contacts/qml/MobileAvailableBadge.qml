import QtQuick
import Tarn.Design

// Says the colleague is reachable on mobile: a small phone in the available colour.
TarnIcon {
    code: TarnIcons.smartphone
    size: 16
    color: TarnTokens.presenceAvailable
    Accessible.ignored: false
    Accessible.role: Accessible.Graphic
    Accessible.name: Texts.t("app.team.status.available_mobile")
}
